#include "app/ui/kit/DesignSystem/Components/DSSpinner.h"
#include "app/ui/kit/DesignSystem/Components/FloatingBarTooltipBridge.h"
#include "app/ui/kit/DesignSystem/Components/FloatingToolbarTooltipModifier.h"
#include "app/ui/kit/DesignSystem/Components/RecordingToolbarButton.h"
#include "app/ui/kit/DesignSystem/Components/ToolbarInlineActionButton.h"
#include "app/ui/kit/DesignSystem/Components/ToolbarTileButton.h"
#include "app/ui/kit/DesignSystem/DSColors.h"
#include "app/ui/kit/DesignSystem/DSGlass.h"
#include "app/ui/kit/DesignSystem/DSTypography.h"
#include "app/ui/kit/Utilities/FloatingBarDragSurface.h"
#include "app/ui/kit/tests/ValueControlsTestSupport.h"

#include <QAccessible>
#include <QEnterEvent>
#include <QHBoxLayout>
#include <QTest>

#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

namespace kestrovane::floatingBarButtonsTests {
namespace {

const RGBAColor label = DS::Colors::resolveForDarkAppearance(DS::Colors::System::label);
constexpr RGBAColor restFill { 0.1, 0.1, 0.1, 1 };
constexpr RGBAColor hoverFill { 0.3, 0.3, 0.3, 1 };
constexpr RGBAColor selectedFill { 0.5, 0.2, 0.1, 1 };

ToolbarTileButton::Content tileContent()
{
    return { .title = "Record",
        .systemImage = "record.circle",
        .testID = "home_mode_record",
        .unselectedForeground = DS::Colors::white(0.7),
        .selectedForeground = label,
        .unselectedFill = restFill,
        .hoverFill = hoverFill,
        .selectedFill = selectedFill };
}

void hover(QWidget& widget, bool inside)
{
    if (inside) {
        QEnterEvent enter(QPointF(5, 5), QPointF(5, 5), widget.mapToGlobal(QPointF(5, 5)));
        QApplication::sendEvent(&widget, &enter);
    } else {
        QEvent leave(QEvent::Leave);
        QApplication::sendEvent(&widget, &leave);
    }
}

// A floating bar in a window: a root that carries the tooltip bridge and the drag surface, with the
// controls the test adds in a row; the handler records the titles it is given.
struct Bar {
    test::KeyRecorder window;
    QHBoxLayout* layout;
    std::shared_ptr<FloatingBarTooltipBridge> bridge = std::make_shared<FloatingBarTooltipBridge>();
    std::vector<std::optional<std::string>> titles;

    Bar()
    {
        window.setObjectName("testFloatingBar");
        layout = new QHBoxLayout(&window);
        layout->setContentsMargins(12, 12, 12, 12);
        layout->setSpacing(8);
        bridge->handler = [this](std::optional<std::string> title, std::optional<double>) { titles.push_back(title); };
        floatingBarTooltipBridge(window).setBridge(bridge);
        floatingBarDragSurface(window);
    }
    template<typename Control>
    Control& add(Control* control)
    {
        layout->addWidget(control);
        return *control;
    }
    void show()
    {
        test::showActive(window);
        titles.clear();
    }
};

QAccessibleInterface& accessible(QWidget& widget)
{
    QAccessibleInterface* interface = QAccessible::queryAccessibleInterface(&widget);
    EXPECT_NE(interface, nullptr);
    return *interface;
}

// The press style of the button (it has no meta-object of its own to be found by).
const LiquidPressable& pressable(const QWidget& button)
{
    for (QObject* child : button.children()) {
        if (const auto* style = dynamic_cast<const LiquidPressable*>(child))
            return *style;
    }
    throw std::logic_error("no press style");
}

// The drawn colour without its opacity, within rounding.
void expectDrawn(QColor drawn, const RGBAColor& expected)
{
    const QColor colour = DS::Colors::toQColor(expected);
    EXPECT_NEAR(drawn.red(), colour.red(), 2);
    EXPECT_NEAR(drawn.green(), colour.green(), 2);
    EXPECT_NEAR(drawn.blue(), colour.blue(), 2);
}

using FloatingBarButtonsTest = test::ValueControlTest;

TEST_F(FloatingBarButtonsTest, TheTileTakesItsStateAndFillFromSelectionAndHoverAndASelectedTileNeverTakesTheHoverFill)
{
    using State = LiquidFloatingControlState;
    struct Case {
        const char* name;
        bool selected;
        bool hovered;
        bool busy;
        State state;
        RGBAColor fill;
        RGBAColor foreground;
        double captionOpacity;
    };
    const RGBAColor unselected = DS::Colors::white(0.7);
    const std::vector<Case> cases {
        { "resting", false, false, false, State::resting, restFill, unselected, 0.58 },
        { "hovered", false, true, false, State::hovered, hoverFill, unselected, 0.58 },
        { "selected", true, false, false, State::selected, selectedFill, label, 0.92 },
        { "selected and hovered", true, true, false, State::selected, selectedFill, label, 0.92 },
        { "busy and hovered", false, true, true, State::resting, restFill, unselected, 0.58 },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Bar bar;
        auto content = tileContent();
        content.isSelected = c.selected;
        content.isBusy = c.busy;
        auto& tile = bar.add(new ToolbarTileButton(content, [] {}, services()));
        bar.show();
        hover(tile, c.hovered);
        EXPECT_EQ(tile.isHovering(), c.hovered) << "the flag follows the pointer, busy or not";
        EXPECT_EQ(tile.state(), c.state);
        EXPECT_EQ(tile.fill(), c.fill);
        EXPECT_EQ(tile.foreground(), c.foreground);
        EXPECT_EQ(tile.captionOpacity(), c.captionOpacity);
        driver.run(400);
        // The fill drawn once the fade is done (busy, at the disabled opacity).
        const QColor drawn = tile.grab().toImage().pixelColor(31, 2);
        expectDrawn(drawn, c.fill);
        EXPECT_NEAR(drawn.alphaF(), c.busy ? LiquidPressableStyle::disabledOpacity : 1, 0.01);
    }
    // Without fills of its own the tile shows the background's colours.
    Bar bar;
    auto content = tileContent();
    content.unselectedFill = content.hoverFill = content.selectedFill = std::nullopt;
    auto& tile = bar.add(new ToolbarTileButton(content, [] {}, services()));
    bar.show();
    hover(tile, true);
    EXPECT_EQ(tile.fill(), std::nullopt);
    EXPECT_EQ((LiquidFloatingControlBackground { 6, tile.state(), tile.fill() }.fill()), DS::Glass::Floating::controlFillHover);
}

TEST_F(FloatingBarButtonsTest, ABusyTileShowsTheSpinnerDisabledAndIgnoresClicksKeysRingAndTooltip)
{
    Bar bar;
    int taps = 0;
    auto content = tileContent();
    content.tooltipTitle = "Record the screen";
    content.isBusy = true;
    auto& tile = bar.add(new ToolbarTileButton(content, [&] { ++taps; }, services()));
    bar.show();
    EXPECT_TRUE(tile.spinner()->isVisible());
    EXPECT_FALSE(tile.isEnabled());
    EXPECT_EQ(pressable(tile).presentation().opacity, LiquidPressableStyle::disabledOpacity);
    QTest::mouseClick(&tile, Qt::LeftButton, {}, QPoint(31, 25));
    test::setRingsShown(true);
    tile.setFocus();
    for (const Qt::Key key : { Qt::Key_Space, Qt::Key_Return })
        test::sendKey(tile, key);
    EXPECT_EQ(taps, 0);
    EXPECT_EQ(tile.focus().ringOpacity(), 0);
    hover(tile, true);
    advance(1);
    EXPECT_TRUE(bar.titles.empty()) << "no tooltip while busy";

    // Clearing it brings the hover look back at once, and the tooltip after its delay.
    tile.setBusy(false);
    EXPECT_FALSE(tile.spinner()->isVisible());
    EXPECT_EQ(tile.state(), LiquidFloatingControlState::hovered);
    advance(0.32);
    EXPECT_EQ(bar.titles, (std::vector<std::optional<std::string>> { "Record the screen" }));
    tile.setFocus();
    EXPECT_EQ(tile.focus().ringOpacity(), 0.62);
    test::sendKey(tile, Qt::Key_Space);
    QTest::mouseClick(&tile, Qt::LeftButton, {}, QPoint(31, 25));
    EXPECT_EQ(taps, 2);
}

TEST_F(FloatingBarButtonsTest, TheTileReadsAsOneButtonWithItsLabelSelectionAndIdentifier)
{
    struct Case {
        const char* name;
        std::optional<std::string> tooltipTitle;
        std::optional<std::string> testID;
        bool selected;
        QString label;
        QString value;
        QString identifier;
    };
    const std::vector<Case> cases {
        { "plain", std::nullopt, std::nullopt, false, "Record", "Not selected", "" },
        { "with a tooltip and an identifier", "Record the screen", "home_mode_record", true, "Record the screen", "Selected", "home_mode_record" },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Bar bar;
        auto content = tileContent();
        content.tooltipTitle = c.tooltipTitle;
        content.testID = c.testID;
        content.isSelected = c.selected;
        auto& tile = bar.add(new ToolbarTileButton(content, [] {}, services()));
        bar.show();
        EXPECT_EQ(tile.objectName(), c.identifier);
        EXPECT_EQ(tile.tooltip() != nullptr, c.tooltipTitle.has_value());
        QAccessibleInterface& element = accessible(tile);
        EXPECT_EQ(element.role(), QAccessible::Button);
        EXPECT_EQ(element.text(QAccessible::Name), c.label);
        EXPECT_EQ(element.text(QAccessible::Value), c.value);
        EXPECT_EQ(element.childCount(), 0) << "the symbol and caption are not read out";
    }
}

TEST_F(FloatingBarButtonsTest, TheTileKeepsItsSizeForAnyCaptionAndItsWholeRoundedFrameTakesClicks)
{
    struct Case {
        const char* name;
        std::string title;
        bool shrinks;
        bool truncates;
    };
    const std::vector<Case> cases {
        { "short", "Shot", false, false },
        { "a little long", "Screenshots", true, false },
        { "far too long", "A caption far too long for any tile", true, true },
    };
    const QFont captionFont = DS::Typography::caption();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Bar bar;
        int taps = 0;
        auto content = tileContent();
        content.title = c.title;
        auto& tile = bar.add(new ToolbarTileButton(content, [&] { ++taps; }, services()));
        bar.show();
        EXPECT_EQ(tile.size(), QSize(62, 50));
        const DSTextFit::Fitted caption = tile.caption();
        EXPECT_EQ(caption.font.pixelSize() < captionFont.pixelSize(), c.shrinks);
        EXPECT_GE(caption.font.pixelSize(), int(captionFont.pixelSize() * 0.7));
        EXPECT_EQ(caption.text != QString::fromStdString(c.title), c.truncates) << caption.text.toStdString();
        // The edges of the frame, where nothing is drawn, take the click; the rounded corner does not.
        QTest::mouseClick(&tile, Qt::LeftButton, {}, QPoint(1, 25));
        QTest::mouseClick(&tile, Qt::LeftButton, {}, QPoint(31, 49));
        QTest::mouseClick(&tile, Qt::LeftButton, {}, QPoint(1, 1));
        EXPECT_EQ(taps, 2);
    }
}

TEST_F(FloatingBarButtonsTest, TheRecordingButtonsStateFollowsItsStyleAndHover)
{
    using State = LiquidFloatingControlState;
    using Style = RecordingToolbarButton::Style;
    struct Case {
        const char* name;
        Style style;
        State resting;
        State hovered;
        RGBAColor foreground;
    };
    const std::vector<Case> cases {
        { "standard", Style::standard, State::resting, State::hovered, label },
        { "accent", Style::accent, State::accent, State::accent, label },
        { "destructive", Style::destructive, State::destructive, State::destructiveHovered, DS::Colors::white(0.96) },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Bar bar;
        auto& button = bar.add(new RecordingToolbarButton({ .systemImage = "stop.fill", .label = "Stop", .style = c.style }, [] {}, services()));
        bar.show();
        EXPECT_EQ(button.size(), QSize(44, 44));
        EXPECT_EQ(button.controlState(), c.resting);
        hover(button, true);
        EXPECT_EQ(button.controlState(), c.hovered);
        EXPECT_EQ(button.foreground(), c.foreground);
        // Disabled, the hovered button looks at rest; enabled again, its hover look is back.
        button.setEnabled(false);
        EXPECT_EQ(button.controlState(), c.resting);
        button.setEnabled(true);
        EXPECT_EQ(button.controlState(), c.hovered);
        hover(button, false);
        EXPECT_EQ(button.controlState(), c.resting);
    }
}

TEST_F(FloatingBarButtonsTest, EnteringADisabledRecordingButtonSetsNoHoverEvenAfterItIsEnabled)
{
    Bar bar;
    auto& button = bar.add(new RecordingToolbarButton({ .systemImage = "pause.fill", .label = "Pause" }, [] {}, services()));
    bar.show();
    button.setEnabled(false);
    hover(button, true);
    button.setEnabled(true);
    EXPECT_FALSE(button.isHovering());
    EXPECT_EQ(button.controlState(), LiquidFloatingControlState::resting);
    advance(1);
    EXPECT_TRUE(bar.titles.empty()) << "no tooltip without hover";
    hover(button, false);
    hover(button, true);
    EXPECT_EQ(button.controlState(), LiquidFloatingControlState::hovered);
    advance(0.32);
    EXPECT_EQ(bar.titles, (std::vector<std::optional<std::string>> { "Pause" }));
}

TEST_F(FloatingBarButtonsTest, ABusyRecordingButtonStillRunsItsActionOnClickSpaceAndReturn)
{
    Bar bar;
    int runs = 0;
    auto& button = bar.add(
        new RecordingToolbarButton({ .systemImage = "stop.fill", .label = "Stop", .style = RecordingToolbarButton::Style::destructive, .isBusy = true },
            [&] { ++runs; }, services()));
    bar.show();
    EXPECT_TRUE(button.spinner()->isVisible());
    QTest::mouseClick(&button, Qt::LeftButton);
    button.setFocus();
    test::sendKey(button, Qt::Key_Space);
    test::sendKey(button, Qt::Key_Return);
    EXPECT_EQ(runs, 3);
    button.setBusy(false);
    EXPECT_FALSE(button.spinner()->isVisible());
}

TEST_F(FloatingBarButtonsTest, TheRecordingButtonReadsAsItsLabelWithAnIdentifierOnlyWhenGiven)
{
    for (const std::optional<std::string>& identifier : { std::optional<std::string>(), std::optional<std::string>("recording_stop") }) {
        SCOPED_TRACE(identifier.value_or("none"));
        Bar bar;
        auto& button = bar.add(new RecordingToolbarButton({ .systemImage = "stop.fill", .label = "Stop", .accessibilityIdentifier = identifier }, [] {}, services()));
        bar.show();
        EXPECT_EQ(button.objectName().toStdString(), identifier.value_or(""));
        QAccessibleInterface& element = accessible(button);
        EXPECT_EQ(element.text(QAccessible::Name), "Stop");
        EXPECT_EQ(element.childCount(), 0) << "the image is not read out";
        EXPECT_EQ(element.role(), QAccessible::Button);
    }
}

TEST_F(FloatingBarButtonsTest, TheInlineButtonFitsItsOneLineTitleAndItsMinimumWidth)
{
    using Size = ToolbarInlineActionButton::Size;
    struct Case {
        const char* name;
        std::string title;
        Size size;
        QFont font;
        qreal horizontalPadding;
        qreal verticalPadding;
        qreal minimumWidth;
    };
    const std::vector<Case> cases {
        { "compact", "Done", Size::compact, DS::Typography::badge(), 14, 8, 0 },
        { "compact and long", "Save the recording and open it in the editor", Size::compact, DS::Typography::badge(), 14, 8, 0 },
        { "prominent and short", "OK", Size::prominent, DS::Typography::label(), 20, 11, 96 },
        { "prominent and long", "Save the recording and open it in the editor", Size::prominent, DS::Typography::label(), 20, 11, 96 },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Bar bar;
        auto& button = bar.add(new ToolbarInlineActionButton({ .title = c.title, .foreground = label, .fill = DS::Colors::white(0.1),
                                                                 .border = DS::Colors::white(0.2), .size = c.size },
            [] {}, services()));
        bar.show();
        const QFontMetricsF metrics(c.font);
        const qreal textWidth = metrics.horizontalAdvance(QString::fromStdString(c.title));
        EXPECT_EQ(button.width(), int(std::ceil(std::max(textWidth + 2 * c.horizontalPadding, c.minimumWidth))));
        EXPECT_EQ(button.height(), int(std::ceil(metrics.height() + 2 * c.verticalPadding))) << "one line";
    }
}

TEST_F(FloatingBarButtonsTest, TheWholeCapsuleRunsTheActionAndAPressJustOutsideDragsTheBar)
{
    Bar bar;
    int runs = 0;
    auto& button = bar.add(new ToolbarInlineActionButton({ .title = "Done", .foreground = label, .fill = DS::Colors::white(0.1),
                                                             .border = DS::Colors::white(0.2), .size = ToolbarInlineActionButton::Size::prominent },
        [&] { ++runs; }, services()));
    bar.show();
    const int middle = button.height() / 2;
    for (const QPoint point : { QPoint(2, middle), QPoint(button.width() - 3, middle), QPoint(button.width() / 2, 1), QPoint(button.width() / 2, middle) })
        QTest::mouseClick(&button, Qt::LeftButton, {}, point);
    EXPECT_EQ(runs, 4) << "the padding is part of the capsule";

    auto* surface = dynamic_cast<FloatingBarWindowDragOverlay*>(bar.window.findChild<QWidget*>("floatingBarDragSurface"));
    ASSERT_NE(surface, nullptr);
    const QPointF topLeft = surface->mapFrom(&bar.window, button.mapTo(&bar.window, QPointF(0, 0)));
    const QRectF bounds = surface->rect();
    EXPECT_EQ(surface->excludedRects(), (std::vector<QRectF> { QRectF(topLeft, QSizeF(button.size())) }));
    EXPECT_TRUE(FloatingBarWindowDragOverlay::startsDrag(bounds, surface->excludedRects(), topLeft + QPointF(-2, middle)));
    EXPECT_FALSE(FloatingBarWindowDragOverlay::startsDrag(bounds, surface->excludedRects(), topLeft + QPointF(0.5, middle)));

    // The capsule's focus ring runs the action once per press of the key.
    test::setRingsShown(true);
    button.setFocus();
    EXPECT_EQ(button.focus().ringOpacity(), 0.62);
    EXPECT_EQ(button.focus().shape(), DSKeyboardFocusShape::capsule());
    test::sendKey(button, Qt::Key_Space);
    test::sendKey(button, Qt::Key_Space, true);
    EXPECT_EQ(runs, 5);
    QAccessibleInterface& element = accessible(button);
    EXPECT_EQ(element.text(QAccessible::Name), "Done");
    EXPECT_EQ(element.childCount(), 0);
    EXPECT_TRUE(button.objectName().isEmpty());
}

TEST_F(FloatingBarButtonsTest, ASampleBarShowsEveryControlInEveryState)
{
    Bar bar;
    auto content = tileContent();
    auto& restingTile = bar.add(new ToolbarTileButton(content, [] {}, services()));
    content.isSelected = true;
    bar.add(new ToolbarTileButton(content, [] {}, services()));
    content.isSelected = false;
    auto& hoveredTile = bar.add(new ToolbarTileButton(content, [] {}, services()));
    content.isBusy = true;
    bar.add(new ToolbarTileButton(content, [] {}, services()));
    using Style = RecordingToolbarButton::Style;
    bar.add(new RecordingToolbarButton({ .systemImage = "pause.fill", .label = "Pause" }, [] {}, services()));
    bar.add(new RecordingToolbarButton({ .systemImage = "record.circle", .label = "Resume", .style = Style::accent }, [] {}, services()));
    auto& hoveredStop = bar.add(new RecordingToolbarButton({ .systemImage = "stop.fill", .label = "Stop", .style = Style::destructive }, [] {}, services()));
    bar.add(new RecordingToolbarButton({ .systemImage = "stop.fill", .label = "Stop", .style = Style::destructive, .isBusy = true }, [] {}, services()));
    for (const auto size : { ToolbarInlineActionButton::Size::compact, ToolbarInlineActionButton::Size::prominent })
        bar.add(new ToolbarInlineActionButton({ .title = "Done", .foreground = label, .fill = DS::Colors::white(0.12), .border = DS::Colors::white(0.22), .size = size },
            [] {}, services()));
    QPalette palette = bar.window.palette();
    palette.setColor(QPalette::Window, QColor(40, 40, 44));
    bar.window.setPalette(palette);
    bar.window.setAutoFillBackground(true);
    bar.show();
    hover(hoveredTile, true);
    hover(hoveredStop, true);
    driver.run(400);
    const QImage image = bar.window.grab().toImage();
    test::saveScreenshot(image, "floating-bar-buttons");
    // The hovered tile's fill differs from the resting one's.
    const QPoint restingPoint = restingTile.mapTo(&bar.window, QPoint(31, 2));
    const QPoint hoveredPoint = hoveredTile.mapTo(&bar.window, QPoint(31, 2));
    EXPECT_NE(image.pixelColor(restingPoint), image.pixelColor(hoveredPoint));
}

}
}
