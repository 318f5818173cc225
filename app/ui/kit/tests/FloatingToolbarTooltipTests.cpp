#include "app/ui/kit/DesignSystem/Components/FloatingBarTooltipBridge.h"
#include "app/ui/kit/DesignSystem/Components/FloatingToolbarTooltipModifier.h"
#include "app/ui/kit/tests/ValueControlsTestSupport.h"

#include <QHBoxLayout>
#include <QPushButton>

#include <memory>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

namespace kestrovane::floatingToolbarTooltipTests {
namespace {

struct Call {
    std::optional<std::string> title;
    std::optional<double> midX;
    bool operator==(const Call&) const = default;
};

void PrintTo(const Call& call, std::ostream* out)
{
    *out << "(" << call.title.value_or("none") << ", " << (call.midX ? std::to_string(*call.midX) : "none") << ")";
}

const Call hidden { std::nullopt, std::nullopt };

// A bar of three 40-point controls 10 points apart from x = 20, under a root that carries the bridge
// modifier; the handler records its calls.
struct Bar {
    QWidget root;
    std::shared_ptr<FloatingBarTooltipBridge> bridge = std::make_shared<FloatingBarTooltipBridge>();
    std::vector<Call> calls;
    std::vector<QPushButton*> controls;
    std::vector<FloatingToolbarTooltipModifier*> tooltips;

    explicit Bar(MainExecutor& executor, bool withHandler = true)
    {
        root.setObjectName("testBar");
        root.resize(240, 60);
        auto* layout = new QHBoxLayout(&root);
        layout->setContentsMargins(20, 10, 20, 10);
        layout->setSpacing(10);
        const std::vector<std::optional<std::string>> titles { "Stop", "Pause", std::nullopt };
        for (const auto& title : titles) {
            auto* control = new QPushButton;
            control->setObjectName(QString::fromStdString("control_" + title.value_or("untitled")));
            control->setFixedSize(40, 40);
            layout->addWidget(control);
            controls.push_back(control);
            tooltips.push_back(new FloatingToolbarTooltipModifier(*control, title, executor));
        }
        layout->addStretch();
        if (withHandler)
            bridge->handler = [this](std::optional<std::string> title, std::optional<double> midX) { calls.push_back({ title, midX }); };
        floatingBarTooltipBridge(root).setBridge(bridge);
        root.show();
        // The root passes on its first state as it shows.
        EXPECT_EQ(calls, withHandler ? std::vector { hidden } : std::vector<Call> {});
        calls.clear();
    }

    FloatingToolbarTooltipModifier& tooltip(const char* name)
    {
        auto* control = root.findChild<QPushButton*>(name);
        EXPECT_NE(control, nullptr) << name;
        return *control->findChild<FloatingToolbarTooltipModifier*>();
    }
};

using FloatingToolbarTooltipTest = test::ValueControlTest;

TEST_F(FloatingToolbarTooltipTest, ATooltipShowsAfterTheDelayAtTheControlsCentreAndHidesOnLeaving)
{
    Bar bar(executor);
    auto& stop = bar.tooltip("control_Stop");
    stop.setHovering(true);
    advance(0.319);
    EXPECT_TRUE(bar.calls.empty()) << "a rest just under the delay";
    // At the delay (the clock's sums of tenths are not exact).
    advance(0.0011);
    EXPECT_EQ(bar.calls, (std::vector<Call> { { "Stop", 40.0 } }));
    advance(5);
    EXPECT_EQ(bar.calls.size(), 1u) << "one call while it shows";
    stop.setHovering(false);
    EXPECT_EQ(bar.calls.back(), hidden) << "leaving hides it at once";
    EXPECT_EQ(bar.calls.size(), 2u);
}

TEST_F(FloatingToolbarTooltipTest, MovingToTheNextControlHidesAtOnceAndShowsItAfterAFullDelay)
{
    Bar bar(executor);
    bar.tooltip("control_Stop").setHovering(true);
    advance(0.32);
    bar.tooltip("control_Stop").setHovering(false);
    bar.tooltip("control_Pause").setHovering(true);
    EXPECT_EQ(bar.calls, (std::vector<Call> { { "Stop", 40.0 }, hidden }));
    advance(0.31);
    EXPECT_EQ(bar.calls.size(), 2u);
    advance(0.011);
    EXPECT_EQ(bar.calls.back(), (Call { "Pause", 90.0 }));
}

TEST_F(FloatingToolbarTooltipTest, EveryHoverStartWaitsAfresh)
{
    Bar bar(executor);
    auto& stop = bar.tooltip("control_Stop");
    stop.setHovering(true);
    advance(0.2);
    stop.setHovering(false);
    stop.setHovering(true);
    advance(0.2);
    EXPECT_TRUE(bar.calls.empty());
    advance(0.12);
    EXPECT_EQ(bar.calls, (std::vector<Call> { { "Stop", 40.0 } }));
}

TEST_F(FloatingToolbarTooltipTest, DisablingOrSuppressingHidesItAndUndoingThatBringsNothingBackUntilReEntry)
{
    struct Case {
        const char* name;
        std::function<void(QWidget&, FloatingToolbarTooltipModifier&, bool)> set;
    };
    const std::vector<Case> cases {
        { "disabled", [](QWidget& control, FloatingToolbarTooltipModifier&, bool on) { control.setEnabled(!on); } },
        { "suppressed", [](QWidget&, FloatingToolbarTooltipModifier& tooltip, bool on) { tooltip.setSuppressed(on); } },
        { "hidden", [](QWidget& control, FloatingToolbarTooltipModifier&, bool on) { control.setVisible(!on); } },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Bar bar(executor);
        auto& stop = bar.tooltip("control_Stop");
        stop.setHovering(true);
        advance(0.32);
        c.set(stop.control(), stop, true);
        EXPECT_EQ(bar.calls, (std::vector<Call> { { "Stop", 40.0 }, hidden }));
        // While it is off, a hover start waits for nothing.
        stop.setHovering(false);
        stop.setHovering(true);
        EXPECT_FALSE(stop.isWaiting());
        stop.setHovering(false);
        c.set(stop.control(), stop, false);
        advance(1);
        EXPECT_EQ(bar.calls.size(), 2u) << "nothing comes back by itself";
        stop.setHovering(true);
        advance(0.32);
        EXPECT_EQ(bar.calls.back(), (Call { "Stop", 40.0 })) << "re-entry shows it again";
    }
}

TEST_F(FloatingToolbarTooltipTest, AControlDestroyedWhileShownOrWaitingHidesAndNeverPublishes)
{
    Bar bar(executor);
    bar.tooltip("control_Stop").setHovering(true);
    advance(0.32);
    delete bar.controls[0];
    EXPECT_EQ(bar.calls, (std::vector<Call> { { "Stop", 40.0 }, hidden }));
    bar.tooltip("control_Pause").setHovering(true);
    advance(0.1);
    delete bar.controls[1];
    advance(1);
    EXPECT_EQ(bar.calls.size(), 2u) << "a control removed during its wait never publishes";
}

TEST_F(FloatingToolbarTooltipTest, AControlWithoutATitleNeverStartsAWait)
{
    Bar bar(executor);
    auto& untitled = bar.tooltip("control_untitled");
    untitled.setHovering(true);
    EXPECT_FALSE(untitled.isWaiting());
    advance(1);
    EXPECT_TRUE(bar.calls.empty());
}

TEST_F(FloatingToolbarTooltipTest, OfTwoRequestsTheLaterInWidgetOrderWinsAndTheSameTitleIsNotPassedAgain)
{
    Bar bar(executor);
    bar.tooltip("control_Pause").setHovering(true);
    advance(0.32);
    bar.tooltip("control_Stop").setHovering(true);
    advance(0.32);
    EXPECT_EQ(bar.calls, (std::vector<Call> { { "Pause", 90.0 } })) << "the earlier control does not take over";
    bar.tooltip("control_Pause").setHovering(false);
    EXPECT_EQ(bar.calls.back(), (Call { "Stop", 40.0 }));
    // The control moves; its title stays, so the bridge is not called again.
    bar.controls[0]->move(bar.controls[0]->x() + 5, bar.controls[0]->y());
    bar.tooltip("control_Stop").setSuppressed(false);
    EXPECT_EQ(bar.calls.size(), 2u);
}

TEST_F(FloatingToolbarTooltipTest, WithoutABridgeOrAHandlerNothingHappens)
{
    {
        Bar bar(executor, false);
        bar.tooltip("control_Stop").setHovering(true);
        advance(0.32);
        EXPECT_TRUE(bar.tooltip("control_Stop").showsTooltip());
        EXPECT_TRUE(bar.calls.empty());
    }
    {
        Bar bar(executor);
        bar.bridge.reset();
        bar.tooltip("control_Stop").setHovering(true);
        advance(0.32);
        bar.tooltip("control_Stop").setHovering(false);
        EXPECT_TRUE(bar.calls.empty());
    }
    // A control outside any bar shows on its own and passes nothing on.
    QPushButton loose;
    FloatingToolbarTooltipModifier tooltip(loose, "Loose", executor);
    loose.show();
    tooltip.setHovering(true);
    advance(0.32);
    EXPECT_TRUE(tooltip.showsTooltip());
}

TEST_F(FloatingToolbarTooltipTest, ANewTitleHidesTheShownOneAndShowsAfterTheDelayWhileStillHovered)
{
    Bar bar(executor);
    auto& stop = bar.tooltip("control_Stop");
    stop.setHovering(true);
    advance(0.32);
    ASSERT_TRUE(stop.showsTooltip());
    bar.calls.clear();
    stop.setTitle("Finish");
    EXPECT_FALSE(stop.showsTooltip());
    EXPECT_EQ(bar.calls, std::vector { hidden });
    advance(0.319);
    EXPECT_FALSE(stop.showsTooltip());
    advance(0.0011);
    EXPECT_TRUE(stop.showsTooltip());
    ASSERT_FALSE(bar.calls.empty());
    EXPECT_EQ(bar.calls.back().title, std::optional<std::string>("Finish"));
    // The same title again changes nothing.
    bar.calls.clear();
    stop.setTitle("Finish");
    EXPECT_TRUE(stop.showsTooltip());
    EXPECT_TRUE(bar.calls.empty());
}

}
}
