#include "app/editor/EditorViewModel.h"
#include "app/editor/annotations/EditorAnnotations.h"
#include "app/editor/tests/VideoAnnotationTestSupport.h"
#include "app/ui/editor/annotations/AnnotationColorPopoverContent.h"
#include "app/ui/editor/annotations/AnnotationStyleControls.h"
#include "app/ui/editor/annotations/ScreenshotSplitToolButton.h"
#include "app/ui/editor/annotations/ScreenshotToolGlyphs.h"
#include "app/ui/kit/DesignSystem/Components/ColorPicker/HSBColorPickerView.h"
#include "app/ui/kit/DesignSystem/Components/ColorPicker/SBArea.h"
#include "app/ui/kit/DesignSystem/Components/DSPopover.h"
#include "app/ui/kit/DesignSystem/Components/EditorToolbarTooltip.h"
#include "app/ui/kit/DesignSystem/Components/FloatingSwatchButton.h"
#include "app/ui/kit/DesignSystem/Components/Liquid/LiquidCompactSlider.h"
#include "app/ui/kit/DesignSystem/DSColors.h"
#include "app/ui/kit/DesignSystem/DSSymbol.h"
#include "app/ui/kit/tests/ValueControlsTestSupport.h"
#include "app/ui/kit/tests/WidgetEvents.h"
#include "tests/support/CommaDecimalLocale.h"
#include "tests/support/ScreenshotFolder.h"

#include <QPainter>
#include <QTest>
#include <gtest/gtest.h>

#include <clocale>
#include <cmath>
#include <limits>
#include <filesystem>

namespace kestrovane::drawingStyleControlsTests {
namespace {

using namespace kestrovane::test;

QImage paintedGlyph(const ScreenshotToolIcon& icon)
{
    QImage image(QSize(32, 32), QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    ScreenshotToolGlyph { icon, Qt::white }.paint(painter, QRectF(0, 0, 32, 32), 1);
    return image;
}

int paintedPixels(const QImage& image)
{
    int count = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            count += qAlpha(image.pixel(x, y)) > 0;
    return count;
}

TEST(ScreenshotToolGlyphs, EverySymbolTheDrawingControlsNameIsInTheSet)
{
    const std::vector<std::string> names {
        "cursorarrow", "crop", "text.viewfinder", "pencil.tip", "arrow.up.right", "rectangle.roundedtop", "oval", "circle", "line.diagonal",
        "square.dashed.inset.filled", "plus.magnifyingglass", "text.cursor", "number", "number.circle", "textformat", "slider.horizontal.3",
        "square.grid.3x3.fill", "circle.dotted.circle", "circle.dotted.and.circle", "lineweight", "trash", "xmark", "rotate.right",
        "arrow.left.and.right.righttriangle.left.righttriangle.right", "arrow.up.and.down.righttriangle.up.righttriangle.down", "doc.on.doc",
        "arrow.clockwise", "exclamationmark.triangle", "chevron.down", "rectangle.ratio", "checkmark",
    };
    for (const auto& name : names) {
        SCOPED_TRACE(name);
        EXPECT_TRUE(DSSymbol::isAvailable(name));
    }
}

struct GlyphTest : KitTest { };

TEST_F(GlyphTest, OutlinesDifferOnlyInTheirCornersAndAnUnknownSymbolDrawsNothing)
{
    EXPECT_EQ((ScreenshotToolGlyph { ScreenshotToolIcon::square(), Qt::white }.outlineRadius()), 1.5);
    EXPECT_EQ((ScreenshotToolGlyph { ScreenshotToolIcon::roundedSquare(), Qt::white }.outlineRadius()), 4);
    EXPECT_FALSE((ScreenshotToolGlyph { ScreenshotToolIcon::system("oval"), Qt::white }.outlineRadius()));

    // The outline stays within its 14 pt square, centred in the frame.
    const QImage square = paintedGlyph(ScreenshotToolIcon::square());
    EXPECT_GT(qAlpha(square.pixel(9, 16)), 0);
    EXPECT_EQ(qAlpha(square.pixel(8, 16)), 0);
    EXPECT_EQ(qAlpha(square.pixel(23, 16)), 0);
    EXPECT_EQ(qAlpha(square.pixel(16, 16)), 0);
    // The rounded one leaves its corners empty where the square's are drawn.
    const QImage rounded = paintedGlyph(ScreenshotToolIcon::roundedSquare());
    EXPECT_GT(qAlpha(square.pixel(9, 9)), qAlpha(rounded.pixel(9, 9)));

    EXPECT_GT(paintedPixels(paintedGlyph(ScreenshotToolIcon::system("oval"))), 0);
    EXPECT_EQ(paintedPixels(paintedGlyph(ScreenshotToolIcon::system("no.such.symbol"))), 0);
}

struct ButtonTest : SteppedKitTest {
    KeyRecorder window;
    int actions = 0;

    void show(QWidget& widget)
    {
        window.resize(300, 200);
        widget.move(100, 100);
        widget.show();
        if (!window.isVisible())
            showActive(window);
    }
};

TEST_F(ButtonTest, PickerItemsTakeSpaceAndReturnAndTheSelectedLookWinsOverHover)
{
    auto* item = new ScreenshotToolPickerIconButton(ScreenshotToolIcon::square(), "Rectangle", "screenshotDraw_tool_rectangle", false, std::nullopt,
        [this] { ++actions; }, &window);
    show(*item);
    EXPECT_EQ(item->size(), QSize(32, 32));
    EXPECT_EQ(item->objectName(), "screenshotDraw_tool_rectangle");
    EXPECT_EQ(item->toolTip(), "");
    EXPECT_EQ(accessibleText(*item, QAccessible::Name), "Rectangle");
    EXPECT_EQ(item->accessibilityValue(), "Not selected");
    item->setFocus(Qt::TabFocusReason);
    QTest::keyClick(item, Qt::Key_Space);
    QTest::keyClick(item, Qt::Key_Return);
    EXPECT_EQ(actions, 2);
    EXPECT_TRUE(window.keys.empty());

    sendHover(*item, true);
    EXPECT_TRUE(item->isHovering());
    driver.run(400);
    EXPECT_DOUBLE_EQ(item->hoverFillOpacity(), 1);
    item->setSelected(true);
    EXPECT_DOUBLE_EQ(item->hoverFillOpacity(), 0);
    EXPECT_DOUBLE_EQ(item->selectedFillOpacity(), 1);
    EXPECT_EQ(item->accessibilityValue(), "Selected");
    EXPECT_EQ(item->glyphColor(), DS::Colors::resolved(DS::Colors::System::label));
}

ScreenshotSplitToolButton::Configuration splitConfiguration(bool spaceActivates, int& activations, int& toggles)
{
    return {
        .icon = ScreenshotToolIcon::square(),
        .mainTooltip = "Rectangle (R)",
        .menuTooltip = "Shape",
        .mainAccessibilityLabel = "Rectangle",
        .mainAccessibilityIdentifier = "screenshotDraw_shapeButton",
        .menuAccessibilityLabel = "Shape",
        .menuAccessibilityValue = "Rectangle",
        .menuAccessibilityIdentifier = "screenshotDraw_shapeMenuButton",
        .spaceActivates = spaceActivates,
        .onActivate = [&activations] { ++activations; },
        .onToggleMenu = [&toggles] { ++toggles; },
    };
}

TEST_F(ButtonTest, SplitHalvesTakeReturnAndSpaceOnlyWhenAsked)
{
    for (const bool spaceActivates : { false, true }) {
        SCOPED_TRACE(spaceActivates);
        int activations = 0, toggles = 0;
        window.keys.clear();
        auto* split = new ScreenshotSplitToolButton(splitConfiguration(spaceActivates, activations, toggles), &window);
        show(*split);
        EXPECT_EQ(split->mainHalf().size(), QSize(32, 32));
        EXPECT_EQ(split->menuHalf().size(), QSize(20, 32));
        split->mainHalf().setFocus(Qt::TabFocusReason);
        QTest::keyClick(&split->mainHalf(), Qt::Key_Space);
        QTest::keyClick(&split->mainHalf(), Qt::Key_Return);
        split->menuHalf().setFocus(Qt::TabFocusReason);
        QTest::keyClick(&split->menuHalf(), Qt::Key_Space);
        QTest::keyClick(&split->menuHalf(), Qt::Key_Return);
        EXPECT_EQ(activations, spaceActivates ? 2 : 1);
        EXPECT_EQ(toggles, spaceActivates ? 2 : 1);
        const std::vector<int> passedOn = spaceActivates ? std::vector<int>() : std::vector<int>(2, Qt::Key_Space);
        EXPECT_EQ(window.keys, passedOn);
        delete split;
    }
}

TEST_F(ButtonTest, SplitHoverBeatsSelectionAndTheChevronTurnsWhilePresented)
{
    int activations = 0, toggles = 0;
    auto configuration = splitConfiguration(false, activations, toggles);
    configuration.isSelected = true;
    auto* split = new ScreenshotSplitToolButton(configuration, &window);
    show(*split);
    auto& main = split->mainHalf();
    EXPECT_DOUBLE_EQ(main.fillOpacity(), 1);
    sendHover(main, true);
    driver.run(400);
    EXPECT_DOUBLE_EQ(main.hoverFillOpacity(), 1);
    EXPECT_DOUBLE_EQ(main.fillOpacity(), 0);
    EXPECT_EQ(accessibleText(main, QAccessible::Description), "Selected");

    // Presented: the chevron turns up in full colour, both tooltips are held back, and the main half
    // still reads its selection, not the popover.
    configuration.isSelected = false;
    configuration.isPresented = true;
    split->setConfiguration(configuration);
    driver.run(400);
    EXPECT_DOUBLE_EQ(split->menuHalf().chevronRotation(), 180);
    EXPECT_EQ(split->menuHalf().glyphColor(), DS::Colors::resolved(DS::Colors::System::label));
    EXPECT_DOUBLE_EQ(split->menuHalf().fillOpacity(), 1);
    EXPECT_EQ(accessibleText(main, QAccessible::Description), "Not selected");
    sendHover(main, true);
    driver.run(1500);
    EXPECT_FALSE(main.tooltip().showsTooltip());
    EXPECT_FALSE(split->menuHalf().tooltip().showsTooltip());
    configuration.isPresented = false;
    split->setConfiguration(configuration);
    driver.run(400);
    EXPECT_DOUBLE_EQ(split->menuHalf().chevronRotation(), 0);
}

TEST_F(ButtonTest, SwatchesMatchOnlyExactColoursAndTheCustomButtonOpensThePicker)
{
    RGBAColor selection = AnnotationColorPopoverContent::palette()[1];
    bool showsCustom = false;
    std::vector<RGBAColor> chosen;
    auto* content = new AnnotationColorPopoverContent({ [&] { return showsCustom; }, [&](bool shows) { showsCustom = shows; } },
        { [&] { return selection; }, [&](RGBAColor color) { selection = color; } }, [&](const RGBAColor& color) { chosen.push_back(color); }, &window);
    show(*content);
    const auto selectedSwatches = [&] {
        std::vector<int> selected;
        for (std::size_t index = 0; index < content->swatches().size(); ++index)
            if (content->swatches()[index]->isSelected())
                selected.push_back(static_cast<int>(index));
        return selected;
    };
    EXPECT_EQ(selectedSwatches(), std::vector<int> { 1 });
    EXPECT_EQ(accessibleText(*content->swatches()[1], QAccessible::Description), "Selected");
    EXPECT_EQ(accessibleText(*content->swatches()[0], QAccessible::Description), "Not selected");
    for (std::size_t index = 0; index < 6; ++index) {
        EXPECT_EQ(content->swatches()[index]->objectName(), QString("annotationToolbar_colorSwatch_%1").arg(index));
        EXPECT_EQ(accessibleText(*content->swatches()[index], QAccessible::Name), QString("Color %1").arg(index + 1));
    }

    // Off by the smallest step in any component, alpha too: no swatch.
    for (int component = 0; component < 4; ++component) {
        SCOPED_TRACE(component);
        selection = AnnotationColorPopoverContent::palette()[3];
        double* value[] = { &selection.r, &selection.g, &selection.b, &selection.a };
        *value[component] = std::nextafter(*value[component], 0.0);
        content->refresh();
        EXPECT_TRUE(selectedSwatches().empty());
    }

    QTest::mouseClick(content->swatches()[4], Qt::LeftButton);
    ASSERT_EQ(chosen.size(), 1u);
    EXPECT_EQ(chosen.front(), AnnotationColorPopoverContent::palette()[4]);

    EXPECT_EQ(content->customButton().objectName(), "annotationToolbar_customColor");
    EXPECT_EQ(accessibleText(content->customButton(), QAccessible::Description), "Custom");
    QTest::mouseClick(&content->customButton(), Qt::LeftButton);
    EXPECT_TRUE(showsCustom);
    content->refresh();
    ASSERT_NE(content->picker(), nullptr);
    EXPECT_TRUE(content->picker()->isVisible());
    EXPECT_FALSE(content->paletteFace().isVisible());
    // It reads the test's own colour, so it goes with the test.
    delete content;
}

// The style controls over a real editor, hosted as the toolbar hosts them.
struct StyleControlsTest : ButtonTest {
    explicit StyleControlsTest(MediaKind kind = MediaKind::video, std::vector<Annotation> annotations = {})
        : video(std::move(annotations), { clipOver(0, 60) }, kind)
    {
        window.resize(600, 500);
        controls = new AnnotationStyleControls(*video,
            { { [this] { return showsColor; }, [this](bool shows) { showsColor = shows; } },
                { [this] { return showsSize; }, [this](bool shows) { showsSize = shows; } },
                { [this] { return popoverAnnotationID; }, [this](std::optional<Uuid> id) { popoverAnnotationID = id; } } },
            &window);
        controls->move(40, 40);
        controls->show();
        showActive(window);
    }
    // The controls go before their editor, as the toolbar's do.
    ~StyleControlsTest() override { delete controls; }
    void settle()
    {
        for (int turn = 0; turn < 3; ++turn)
            QCoreApplication::processEvents();
    }
    void select(const Annotation& annotation)
    {
        video->annotations().selectAnnotation(annotation.id, std::nullopt);
        settle();
    }
    std::vector<std::string> shown() const
    {
        std::vector<std::string> names;
        for (auto* button : { &controls->colorButton(), &controls->sizeButton(), &controls->textBackgroundButton() })
            if (button->isVisible())
                names.push_back(button->objectName().toStdString());
        return names;
    }

    VideoEditor video;
    bool showsColor = false;
    bool showsSize = false;
    std::optional<Uuid> popoverAnnotationID;
    AnnotationStyleControls* controls = nullptr;
};

TEST_F(StyleControlsTest, WhichControlsShow)
{
    const auto arrow = shownDuring(arrowAnnotation(), 0, 5, { clipOver(0, 60) });
    const auto text = shownDuring(textAnnotation("Hi"), 0, 5, { clipOver(0, 60) });
    const auto mosaic = shownDuring(mosaicAnnotation(), 0, 5, { clipOver(0, 60) });
    video->updateProject([&](Project& project) { project.annotations = { arrow, text, mosaic }; });
    const std::vector<std::string> none {};
    const std::vector<std::string> colorAndSize { "videoAnnotation_color", "annotationToolbar_sizeButton" };
    const std::vector<std::string> all { "videoAnnotation_color", "annotationToolbar_sizeButton", "annotationToolbar_textBackground" };
    const std::vector<std::string> colorOnly { "videoAnnotation_color" };
    struct Case {
        const char* name;
        std::optional<Uuid> selected;
        std::optional<DrawTool> tool;
        std::vector<std::string> shows;
    };
    const std::vector<Case> cases {
        { "nothing", std::nullopt, std::nullopt, none },
        { "select tool", std::nullopt, DrawTool::select, none },
        { "text tool", std::nullopt, DrawTool::text, all },
        { "arrow tool", std::nullopt, DrawTool::arrow, colorAndSize },
        { "mosaic tool", std::nullopt, DrawTool::mosaic, none },
        { "highlight tool", std::nullopt, DrawTool::highlight, none },
        { "a text selected", text.id, DrawTool::select, all },
        { "an arrow selected", arrow.id, std::nullopt, colorAndSize },
        { "a mosaic selected", mosaic.id, DrawTool::select, none },
        { "a mosaic selected with the arrow tool", mosaic.id, DrawTool::arrow, colorAndSize },
    };
    for (const auto& item : cases) {
        SCOPED_TRACE(item.name);
        video->annotations().selectAnnotation(item.selected, std::nullopt);
        video->activeDrawTool.set(item.tool);
        settle();
        EXPECT_EQ(shown(), item.shows);
    }

    // A lane chip selection with a colourable member: the colour alone, whatever the tool.
    video->annotations().selectAnnotation(std::nullopt, std::nullopt);
    video->activeDrawTool.set(DrawTool::text);
    video->annotations().selectVideoAnnotationChip(video->annotations().videoAnnotationChipLayout().chips.front());
    settle();
    ASSERT_TRUE(video->annotations().selectedVideoAnnotationChipColor());
    EXPECT_EQ(shown(), colorOnly);
}

TEST_F(StyleControlsTest, PopoversAreExclusiveAndEscapeClosesBothCommittingTheEdit)
{
    const auto arrow = shownDuring(arrowAnnotation(), 0, 5, { clipOver(0, 60) });
    video->updateProject([&](Project& project) { project.annotations = { arrow }; });
    select(arrow);
    QTest::mouseClick(&controls->colorButton(), Qt::LeftButton);
    EXPECT_TRUE(showsColor);
    EXPECT_EQ(popoverAnnotationID, arrow.id);
    ASSERT_NE(controls->colorPopover(), nullptr);
    EXPECT_TRUE(controls->colorButton().isActive());
    QTest::mouseClick(&controls->sizeButton(), Qt::LeftButton);
    EXPECT_FALSE(showsColor);
    EXPECT_TRUE(showsSize);
    EXPECT_EQ(controls->colorPopover(), nullptr);
    ASSERT_NE(controls->sizeSlider(), nullptr);
    QTest::mouseClick(&controls->sizeButton(), Qt::LeftButton);
    EXPECT_FALSE(showsSize);
    EXPECT_EQ(controls->sizePopover(), nullptr);

    // A live colour edit, then Escape in the popover: both close and the edit is one step at once.
    QTest::mouseClick(&controls->colorButton(), Qt::LeftButton);
    video->annotations().setEffectiveAnnotationColor({ 0.1, 0.2, 0.3, 1 });
    EXPECT_NE(video->undoActionName(), "Edit Annotation");
    QTest::keyClick(controls->colorPopover(), Qt::Key_Escape);
    settle();
    EXPECT_FALSE(showsColor);
    EXPECT_FALSE(showsSize);
    EXPECT_EQ(controls->colorPopover(), nullptr);
    EXPECT_EQ(video->undoActionName(), "Edit Annotation");
}

TEST_F(StyleControlsTest, TheCustomPickerRecoloursLiveAndClosingReturnsToThePalette)
{
    const auto arrow = shownDuring(arrowAnnotation(), 0, 5, { clipOver(0, 60) });
    video->updateProject([&](Project& project) { project.annotations = { arrow }; });
    select(arrow);
    QTest::mouseClick(&controls->colorButton(), Qt::LeftButton);
    auto* content = controls->colorContent();
    ASSERT_NE(content, nullptr);
    QTest::mouseClick(&content->customButton(), Qt::LeftButton);
    ASSERT_NE(content->picker(), nullptr);
    EXPECT_TRUE(controls->showsCustomColor());
    const RGBAColor before = video->project->annotations.front().color;
    QWidget* square = content->picker()->saturationBrightnessArea();
    ASSERT_NE(square, nullptr);
    QTest::mousePress(square, Qt::LeftButton, {}, QPoint(10, 10));
    QTest::mouseMove(square, QPoint(30, 20));
    QTest::mouseRelease(square, Qt::LeftButton, {}, QPoint(30, 20));
    EXPECT_NE(video->project->annotations.front().color, before);

    QTest::mouseClick(&controls->colorButton(), Qt::LeftButton);
    EXPECT_FALSE(controls->showsCustomColor());
    EXPECT_EQ(video->undoActionName(), "Edit Annotation");
    QTest::mouseClick(&controls->colorButton(), Qt::LeftButton);
    ASSERT_NE(controls->colorContent(), nullptr);
    EXPECT_TRUE(controls->colorContent()->paletteFace().isVisible());

    // A swatch closes the popover and commits at once.
    QTest::mouseClick(controls->colorContent()->swatches()[0], Qt::LeftButton);
    settle();
    EXPECT_FALSE(showsColor);
    EXPECT_EQ(video->project->annotations.front().color, AnnotationColorPopoverContent::palette()[0]);
    EXPECT_EQ(accessibleText(controls->colorButton(), QAccessible::Description), QString::fromStdString(AnnotationColorPopoverContent::palette()[0].hexString()));
}

TEST_F(StyleControlsTest, SizeSliderRangesTextsAndOneStepPerDrag)
{
    const auto arrow = shownDuring(arrowAnnotation(), 0, 5, { clipOver(0, 60) });
    const auto text = shownDuring(textAnnotation("Hi"), 0, 5, { clipOver(0, 60) });
    auto number = shownDuring(annotationOfKind(Annotation::Number { .value = 1, .position = { 0.5, 0.5 }, .size = 0.04 }), 0, 5, { clipOver(0, 60) });
    video->updateProject([&](Project& project) { project.annotations = { arrow, text, number }; });
    struct Case {
        const Annotation* annotation;
        std::string label;
        std::pair<double, double> range;
    };
    for (const auto& item : std::vector<Case> { { &text, "Font Size", { 20, 100 } }, { &number, "Size", { 12, 80 } }, { &arrow, "Stroke Width", { 1, 8 } } }) {
        SCOPED_TRACE(item.label);
        select(*item.annotation);
        EXPECT_EQ(controls->sizeLabel(), item.label);
        EXPECT_EQ(controls->sizeRange(), item.range);
        EXPECT_EQ(accessibleText(controls->sizeButton(), QAccessible::Name), QString::fromStdString(item.label));
    }

    // The value reads with "." whatever the process's locale.
    select(arrow);
    video->annotations().setEffectiveAnnotationSize(0.004);
    video->annotations().flushPendingAnnotationEdit();
    settle();
    {
        CommaDecimalLocale comma;
        controls->refresh();
        EXPECT_EQ(accessibleText(controls->sizeButton(), QAccessible::Description), "4.0");
    }

    QTest::mouseClick(&controls->sizeButton(), Qt::LeftButton);
    auto* slider = controls->sizeSlider();
    ASSERT_NE(slider, nullptr);
    EXPECT_EQ(slider->size(), QSize(140, 22));
    const std::string undoBefore = video->undoActionName();
    QTest::mousePress(slider, Qt::LeftButton, {}, QPoint(20, 11));
    QTest::mouseMove(slider, QPoint(80, 11));
    QTest::mouseMove(slider, QPoint(120, 11));
    EXPECT_EQ(video->undoActionName(), undoBefore);
    QTest::mouseRelease(slider, Qt::LeftButton, {}, QPoint(120, 11));
    EXPECT_EQ(video->undoActionName(), "Edit Annotation");
    EXPECT_GT(video->project->annotations.front().lineWidth, 0.004);
}

TEST_F(StyleControlsTest, BrokenColoursAndSizesOutsideTheRangeAreShownSafely)
{
    const double nan = std::nan("");
    const RGBAColor broken { nan, 0.5, std::numeric_limits<double>::infinity(), nan };
    EXPECT_TRUE(AnnotationColorPopoverContent::drawnColor(broken).isValid());
    EXPECT_FALSE(broken.hexString().empty());

    // A stroke of 50 on a 1 to 8 slider: the thumb stays on the well and nothing is written by showing it.
    auto arrow = shownDuring(arrowAnnotation(), 0, 5, { clipOver(0, 60) });
    arrow.lineWidth = 0.05;
    video->updateProject([&](Project& project) { project.annotations = { arrow }; });
    select(arrow);
    const auto undoBefore = video->undoActionName();
    QTest::mouseClick(&controls->sizeButton(), Qt::LeftButton);
    auto* slider = controls->sizeSlider();
    ASSERT_NE(slider, nullptr);
    driver.run(400);
    EXPECT_LE(slider->shownThumbCentre(), slider->width());
    EXPECT_GE(slider->shownThumbCentre(), 0);
    EXPECT_EQ(video->project->annotations.front().lineWidth, 0.05);
    QTest::mouseClick(&controls->sizeButton(), Qt::LeftButton);
    EXPECT_EQ(video->project->annotations.front().lineWidth, 0.05);
    EXPECT_EQ(video->undoActionName(), undoBefore);
}

TEST_F(StyleControlsTest, TheTextBackgroundFlipsClosesPopoversAndCommits)
{
    auto text = shownDuring(textAnnotation("Hi"), 0, 5, { clipOver(0, 60) });
    text.textBackground = false;
    video->updateProject([&](Project& project) { project.annotations = { text }; });
    select(text);
    auto& background = controls->textBackgroundButton();
    EXPECT_EQ(accessibleText(background, QAccessible::Name), "Add Background");
    EXPECT_EQ(accessibleText(background, QAccessible::Description), "Off");
    QTest::mouseClick(&controls->colorButton(), Qt::LeftButton);
    ASSERT_TRUE(showsColor);
    QTest::mouseClick(&background, Qt::LeftButton);
    EXPECT_FALSE(showsColor);
    EXPECT_EQ(video->undoActionName(), "Edit Annotation");
    EXPECT_EQ(accessibleText(background, QAccessible::Name), "Remove Background");
    EXPECT_EQ(accessibleText(background, QAccessible::Description), "On");
    EXPECT_TRUE(video->project->annotations.front().textBackground);
}

TEST_F(StyleControlsTest, InAVideoSpaceTravelsOnAndReturnActivates)
{
    video->activeDrawTool.set(DrawTool::arrow);
    settle();
    auto& color = controls->colorButton();
    color.setFocus(Qt::TabFocusReason);
    EXPECT_EQ(video->annotations().annotationControlKeyboardFocusID(), color.focusID());
    QTest::keyClick(&color, Qt::Key_Space);
    EXPECT_FALSE(showsColor);
    EXPECT_EQ(window.keys, std::vector<int> { Qt::Key_Space });
    QTest::keyClick(&color, Qt::Key_Return);
    EXPECT_TRUE(showsColor);
    // A button that goes leaves no focus record of its own (the focus moves on to the next button).
    color.hide();
    EXPECT_NE(video->annotations().annotationControlKeyboardFocusID(), color.focusID());
}

struct ScreenshotStyleControlsTest : StyleControlsTest {
    ScreenshotStyleControlsTest()
        : StyleControlsTest(MediaKind::screenshot)
    {
    }
};

TEST_F(ScreenshotStyleControlsTest, InAScreenshotSpaceActivates)
{
    video->activeDrawTool.set(DrawTool::arrow);
    settle();
    auto& size = controls->sizeButton();
    size.setFocus(Qt::TabFocusReason);
    QTest::keyClick(&size, Qt::Key_Space);
    EXPECT_TRUE(showsSize);
    EXPECT_TRUE(window.keys.empty());
}

TEST_F(StyleControlsTest, PicturesOfTheBarWithEachPopover)
{
    const auto folder = screenshotFolder();
    std::filesystem::create_directories(folder);
    video->activeDrawTool.set(DrawTool::text);
    settle();
    QPalette background = window.palette();
    background.setColor(QPalette::Window, QColor(30, 30, 32));
    window.setPalette(background);
    window.setAutoFillBackground(true);
    for (const char* name : { "color", "size" }) {
        if (std::string(name) == "color")
            QTest::mouseClick(&controls->colorButton(), Qt::LeftButton);
        else
            QTest::mouseClick(&controls->sizeButton(), Qt::LeftButton);
        driver.run(400);
        settle();
        EXPECT_EQ(shown().size(), 3u);
        EXPECT_TRUE(controls->colorButton().isVisible());
        EXPECT_EQ(controls->size(), QSize(3 * 36 + 2 * 4, 32));
        const QImage picture = window.grab().toImage();
        EXPECT_TRUE(picture.save(QString::fromStdString((folder / (std::string("annotationStyleControls_") + name + ".png")).string())));
    }
}

}
}
