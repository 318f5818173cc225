#include "app/ui/preview/PreviewShortcutHitFrameReporter.h"

#include "app/ui/kit/tests/ValueControlsTestSupport.h"

#include <QTest>

#include <memory>
#include <vector>

namespace kestrovane::previewShortcutHitFrameReporterTests {
namespace {

using ReportingView = PreviewShortcutHitFrameReporter::ReportingView;

// A card in a shown window, its reporter on a manual clock, the pointer where the test puts it.
struct ReporterTest : test::ValueControlTest {
    std::unique_ptr<QWidget> window;
    QWidget* card = nullptr;
    QPointF pointer { -100, -100 };
    std::vector<std::optional<QRectF>> frames;
    std::vector<bool> hovers;
    ReportingView* view = nullptr;
    Uuid token = Uuid::random();

    void SetUp() override
    {
        test::ValueControlTest::SetUp();
        window = std::make_unique<QWidget>();
        window->setGeometry(200, 150, 400, 300);
        card = new QWidget(window.get());
        card->setGeometry(40, 60, 260, 172);
        window->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
    }
    void TearDown() override
    {
        window.reset();
        test::ValueControlTest::TearDown();
    }
    PreviewShortcutHitFrameReporter bridge()
    {
        return { .resetToken = token,
            .onChange = [this](const std::optional<QRectF>& frame) { frames.push_back(frame); },
            .onHoverChange = [this](bool hovering) { hovers.push_back(hovering); } };
    }
    void make()
    {
        view = bridge().makeView(*card, executor);
        view->mouseLocationProvider = [this] { return pointer; };
        executor.runUntilIdle();
    }
    QRectF cardFrame() const { return { QPointF(card->mapToGlobal(QPoint(0, 0))), QSizeF(card->size()) }; }
    // Runs the reconciliation once.
    void tick() { advance(ReportingView::reconciliationInterval); }
};

TEST_F(ReporterTest, TheFirstMeasurementReportsTheFrameAndAnUnchangedOneIsNotReportedAgain)
{
    make();
    ASSERT_EQ(frames.size(), 1u);
    EXPECT_EQ(frames.front(), cardFrame());
    EXPECT_TRUE(hovers.empty());
    for (int turn = 0; turn < 5; ++turn)
        tick();
    view->reportSoon();
    executor.runUntilIdle();
    card->move(card->pos());
    EXPECT_EQ(frames.size(), 1u);

    // The window moves: the card's frame on screen is new.
    window->move(260, 170);
    QTest::qWait(10);
    tick();
    ASSERT_EQ(frames.size(), 2u);
    EXPECT_EQ(frames.back(), cardFrame());
}

TEST_F(ReporterTest, APointerWithinAPointOfTheCardHoversAndTwoPointsOutDoesNot)
{
    make();
    const QRectF frame = cardFrame();
    struct Case {
        const char* name;
        QPointF point;
        bool hovers;
    };
    const std::vector<Case> cases {
        { "inside", frame.center(), true },
        { "half a point left", { frame.left() - 0.5, frame.center().y() }, true },
        { "half a point right", { frame.right() + 0.5, frame.center().y() }, true },
        { "half a point above", { frame.center().x(), frame.top() - 0.5 }, true },
        { "half a point below", { frame.center().x(), frame.bottom() + 0.5 }, true },
        { "two points left", { frame.left() - 2, frame.center().y() }, false },
        { "two points right", { frame.right() + 2, frame.center().y() }, false },
        { "two points above", { frame.center().x(), frame.top() - 2 }, false },
        { "two points below", { frame.center().x(), frame.bottom() + 2 }, false },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        pointer = { -100, -100 };
        tick();
        hovers.clear();
        pointer = c.point;
        tick();
        EXPECT_EQ(hovers, c.hovers ? std::vector<bool> { true } : std::vector<bool> {});
    }
}

TEST_F(ReporterTest, HidingTheWindowReportsNoFrameAndNoHoverOnceEach)
{
    pointer = card->mapToGlobal(card->rect().center()).toPointF();
    make();
    ASSERT_EQ(hovers, std::vector<bool> { true });
    frames.clear();
    hovers.clear();
    window->hide();
    tick();
    tick();
    EXPECT_EQ(frames, (std::vector<std::optional<QRectF>> { std::nullopt }));
    EXPECT_EQ(hovers, std::vector<bool> { false });

    // Shown again, both come back.
    window->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
    tick();
    EXPECT_EQ(frames.back(), cardFrame());
    EXPECT_EQ(hovers.back(), true);
}

TEST_F(ReporterTest, ANewResetTokenReportsAgainOnTheNextTurnAndNewReceiversAloneReportNothing)
{
    pointer = card->mapToGlobal(card->rect().center()).toPointF();
    make();
    ASSERT_EQ(frames.size(), 1u);
    ASSERT_EQ(hovers.size(), 1u);

    // The same token with new receivers: nothing changed, so nothing is said.
    std::vector<std::optional<QRectF>> otherFrames;
    auto replaced = bridge();
    replaced.onChange = [&](const std::optional<QRectF>& frame) { otherFrames.push_back(frame); };
    replaced.updateView(*view);
    executor.runUntilIdle();
    EXPECT_TRUE(otherFrames.empty());
    EXPECT_EQ(hovers.size(), 1u);

    // A new token forgets both without a word, then the next turn tells them again.
    token = Uuid::random();
    frames.clear();
    hovers.clear();
    bridge().updateView(*view);
    EXPECT_TRUE(frames.empty());
    EXPECT_TRUE(hovers.empty());
    executor.runUntilIdle();
    EXPECT_EQ(frames, (std::vector<std::optional<QRectF>> { cardFrame() }));
    EXPECT_EQ(hovers, std::vector<bool> { true });
}

TEST_F(ReporterTest, AfterItIsDestroyedNoReceiverIsCalled)
{
    make();
    view->reportSoon();
    frames.clear();
    delete view;
    pointer = card->mapToGlobal(card->rect().center()).toPointF();
    window->move(300, 200);
    tick();
    tick();
    EXPECT_TRUE(frames.empty());
    EXPECT_TRUE(hovers.empty());
}

}
}
