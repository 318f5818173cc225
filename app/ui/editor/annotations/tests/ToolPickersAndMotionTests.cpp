#include "app/editor/EditorViewModel.h"
#include "app/editor/EditorViewModelServices.h"
#include "app/editor/annotations/EditorAnnotations.h"
#include "app/editor/tests/VideoAnnotationTestSupport.h"
#include "app/editor/tools/AnnotationToolDefaults.h"
#include "app/ui/editor/annotations/AnnotationMotionControl.h"
#include "app/ui/editor/annotations/AnnotationMotionPreview.h"
#include "app/ui/editor/annotations/MosaicStyleTexts.h"
#include "app/ui/editor/annotations/ScreenshotMosaicToolControl.h"
#include "app/ui/editor/annotations/ScreenshotShapeToolControl.h"
#include "app/ui/editor/annotations/VideoAnnotationChipContent.h"
#include "app/ui/kit/DesignSystem/Components/DSPopover.h"
#include "app/ui/kit/DesignSystem/Components/EditorToolbarTooltip.h"
#include "app/ui/kit/DesignSystem/Components/Liquid/LiquidDropdownTriggerContent.h"
#include "app/ui/kit/tests/ValueControlsTestSupport.h"
#include "app/ui/kit/tests/WidgetEvents.h"
#include "tests/support/ScreenshotFolder.h"

#include <QPainter>
#include <QTest>
#include <gtest/gtest.h>

#include <filesystem>

namespace kestrovane::toolPickersAndMotionTests {
namespace {

using namespace kestrovane::test;
using Entrance = VideoAnnotationTiming::Entrance;
using Script = AnnotationMotionPreviewScript;

TEST(MosaicStyleTexts, EachStyleHasItsTexts)
{
    EXPECT_EQ(localizedName(MosaicStyle::pixelate), "Pixelate");
    EXPECT_EQ(localizedName(MosaicStyle::blur), "Blur");
    EXPECT_EQ(sizeControlLabel(MosaicStyle::pixelate), "Mosaic Size");
    EXPECT_EQ(sizeControlLabel(MosaicStyle::blur), "Blur Strength");
    EXPECT_EQ(shortcutTooltip(MosaicStyle::pixelate), "Mosaic (M)");
    EXPECT_EQ(shortcutTooltip(MosaicStyle::blur), "Blur (B)");
    EXPECT_EQ(symbolName(MosaicStyle::pixelate), "square.grid.3x3.fill");
    EXPECT_EQ(symbolName(MosaicStyle::blur), "circle.dotted.circle");
}

TEST(ScreenshotShapeTools, RawValuesAreExact)
{
    ASSERT_EQ(ScreenshotShapeTools::allCases().size(), 6u);
    for (const auto shape : ScreenshotShapeTools::allCases())
        EXPECT_EQ(ScreenshotShapeTools::fromRawValue(rawValue(shape)), shape);
    for (const char* text : { "Rectangle", "arrow", "", "rectangle " }) {
        SCOPED_TRACE(text);
        EXPECT_FALSE(ScreenshotShapeTools::fromRawValue(text));
    }
    EXPECT_EQ(ScreenshotShapeTools::icon(ScreenshotShapeTool::rectangle), ScreenshotToolIcon::square());
    EXPECT_EQ(ScreenshotShapeTools::icon(ScreenshotShapeTool::roundedRectangle), ScreenshotToolIcon::roundedSquare());
    EXPECT_EQ(ScreenshotShapeTools::icon(ScreenshotShapeTool::ellipse), ScreenshotToolIcon::system("circle"));
    EXPECT_EQ(ScreenshotShapeTools::drawTool(ScreenshotShapeTool::loupe), DrawTool::loupe);
}

// Controls over a real editor, hosted in a window that records the keys they pass on.
struct PickerTest : SteppedKitTest {
    explicit PickerTest(MediaKind kind = MediaKind::video)
        : video({}, { clipOver(0, 60) }, kind)
    {
        window.resize(500, 400);
        showActive(window);
    }
    void settle()
    {
        for (int turn = 0; turn < 3; ++turn)
            QCoreApplication::processEvents();
    }
    template<typename Control>
    Control& place(Control* control)
    {
        control->move(40, 40);
        control->show();
        settle();
        return *control;
    }

    VideoEditor video;
    KeyRecorder window;
    bool isPresented = false;
    LiquidBinding<bool> presented { [this] { return isPresented; }, [this](bool shows) { isPresented = shows; } };
};

TEST_F(PickerTest, TheMosaicControlFollowsTheStyleAndAChoiceArmsAndCloses)
{
    auto& control = place(new ScreenshotMosaicToolControl(*video, presented, &window));
    auto& button = control.button();
    video->annotations().mosaicStyle().set(MosaicStyle::blur);
    settle();
    EXPECT_EQ(button.configuration().icon, ScreenshotToolIcon::system("circle.dotted.circle"));
    EXPECT_EQ(button.configuration().mainTooltip, "Blur (B)");
    EXPECT_EQ(accessibleText(button.menuHalf(), QAccessible::Description), "Blur");
    EXPECT_EQ(button.mainHalf().objectName(), "screenshotDraw_tool_mosaic");
    EXPECT_EQ(button.menuHalf().objectName(), "screenshotDraw_mosaicStyleMenuButton");
    EXPECT_FALSE(button.configuration().isSelected);

    // Space in a video project leaves the tool alone.
    button.mainHalf().setFocus(Qt::TabFocusReason);
    QTest::keyClick(&button.mainHalf(), Qt::Key_Space);
    EXPECT_NE(*video->activeDrawTool, DrawTool::mosaic);
    EXPECT_EQ(window.keys, std::vector<int> { Qt::Key_Space });

    QTest::mouseClick(&button.menuHalf(), Qt::LeftButton);
    EXPECT_TRUE(isPresented);
    ASSERT_NE(control.picker(), nullptr);
    EXPECT_EQ(control.picker()->objectName(), "screenshotDraw_mosaicStylePicker");
    ASSERT_EQ(control.picker()->items().size(), 2u);
    EXPECT_EQ(control.picker()->items()[0]->objectName(), "screenshotDraw_mosaicStyle_pixelate");
    EXPECT_TRUE(control.picker()->items()[1]->isSelected());
    // The current style, chosen again, still arms the tool and closes.
    QTest::mouseClick(control.picker()->items()[1], Qt::LeftButton);
    settle();
    EXPECT_FALSE(isPresented);
    EXPECT_EQ(control.popover(), nullptr);
    EXPECT_EQ(*video->activeDrawTool, DrawTool::mosaic);
    EXPECT_TRUE(button.configuration().isSelected);

    QTest::mouseClick(&button.menuHalf(), Qt::LeftButton);
    QTest::mouseClick(control.picker()->items()[0], Qt::LeftButton);
    settle();
    EXPECT_EQ(*video->annotations().mosaicStyle(), MosaicStyle::pixelate);
    EXPECT_EQ(button.configuration().mainTooltip, "Mosaic (M)");
}

struct ScreenshotPickerTest : PickerTest {
    ScreenshotPickerTest()
        : PickerTest(MediaKind::screenshot)
    {
    }
};

TEST_F(ScreenshotPickerTest, TheShapeControlRemembersTheLastShape)
{
    auto& control = place(new ScreenshotShapeToolControl(*video, presented, &window));
    auto& button = control.button();
    EXPECT_EQ(button.configuration().icon, ScreenshotToolIcon::square());
    EXPECT_FALSE(button.configuration().isSelected);
    EXPECT_EQ(button.configuration().mainTooltip, "Rectangle (R)");

    // Space activates in a screenshot project.
    button.menuHalf().setFocus(Qt::TabFocusReason);
    QTest::keyClick(&button.menuHalf(), Qt::Key_Space);
    ASSERT_TRUE(isPresented);
    auto* picker = control.picker();
    ASSERT_NE(picker, nullptr);
    EXPECT_EQ(picker->objectName(), "screenshotDraw_shapePicker");
    std::vector<std::string> names;
    for (const auto& [shape, item] : picker->items())
        names.push_back(item->objectName().toStdString());
    EXPECT_EQ(names, (std::vector<std::string> { "screenshotDraw_tool_rectangle", "screenshotDraw_tool_roundedRectangle",
                         "screenshotDraw_tool_ellipse", "screenshotDraw_tool_line", "screenshotDraw_tool_highlight", "screenshotDraw_tool_loupe" }));
    // The effects row starts under the rectangle.
    EXPECT_EQ(picker->items()[4].second->mapTo(picker, QPoint()).x(), picker->items()[0].second->mapTo(picker, QPoint()).x());

    QTest::mouseClick(picker->items()[5].second, Qt::LeftButton);
    settle();
    EXPECT_FALSE(isPresented);
    EXPECT_EQ(*video->activeDrawTool, DrawTool::loupe);
    video->annotations().activateAnnotationTool(DrawTool::arrow);
    settle();
    EXPECT_EQ(button.configuration().icon, ScreenshotToolIcon::system("plus.magnifyingglass"));
    EXPECT_FALSE(button.configuration().isSelected);
    EXPECT_EQ(accessibleText(button.menuHalf(), QAccessible::Description), "Loupe");
    QTest::mouseClick(&button.mainHalf(), Qt::LeftButton);
    settle();
    EXPECT_EQ(*video->activeDrawTool, DrawTool::loupe);
    EXPECT_TRUE(button.configuration().isSelected);
}

QImage tile(const Script& script, std::optional<double> elapsed, double ratio = 2, bool selected = false)
{
    QImage image(QSize(64, 40) * ratio, QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(ratio);
    // On black, a mark's red grows in proportion to its opacity.
    image.fill(Qt::black);
    QPainter painter(&image);
    AnnotationMotionMiniPreview::paint(painter, script, QSizeF(64, 40), ratio, elapsed, selected);
    return image;
}

// Pixels where red clearly dominates: the marks.
int redPixels(const QImage& image, QRect within = {})
{
    if (within.isNull())
        within = image.rect();
    int count = 0;
    for (int y = within.top(); y <= within.bottom(); ++y)
        for (int x = within.left(); x <= within.right(); ++x) {
            const QColor c = image.pixelColor(x, y);
            count += c.red() > c.green() + 40 && c.alpha() > 20;
        }
    return count;
}

struct PreviewTest : KitTest { };

TEST_F(PreviewTest, OnlyTheButtonOutsideTheVisibleSpan)
{
    for (const Entrance entrance : { Entrance::automatic, Entrance::fade, Entrance::none }) {
        SCOPED_TRACE(static_cast<int>(entrance));
        const Script script(entrance);
        const QImage before = tile(script, 0.1);
        EXPECT_EQ(redPixels(before), 0);
        EXPECT_EQ(tile(script, 2.0), before);
        EXPECT_EQ(tile(script, 0.219), before);
        EXPECT_GT(redPixels(tile(script, 1.0)), 100);
    }
}

TEST_F(PreviewTest, FadeRampsAndNoneCuts)
{
    const Script fade(Entrance::fade);
    EXPECT_NEAR(fade.frame(fade.arrow, 0.22 + 0.09)->opacity, 0.5, 1e-9);
    EXPECT_DOUBLE_EQ(fade.frame(fade.arrow, 1.1)->opacity, 1);
    EXPECT_NEAR(fade.frame(fade.label, 1.98 - 0.09)->opacity, 0.5, 1e-9);
    // The tag's red at the middle of the ramp is half that of the settled tag.
    const QPoint inTag(2 * 18, 2 * 28);
    const double half = fade.frame(fade.label, 0.31)->opacity;
    const int halfAlpha = tile(fade, 0.31).pixelColor(inTag).red() - tile(Script(Entrance::fade), 0.1).pixelColor(inTag).red();
    const int fullAlpha = tile(fade, 1.1).pixelColor(inTag).red() - tile(Script(Entrance::fade), 0.1).pixelColor(inTag).red();
    EXPECT_NEAR(double(halfAlpha) / fullAlpha, half, 0.08);

    const Script cut(Entrance::none);
    EXPECT_FALSE(cut.frame(cut.box, 0.2199));
    for (const double time : { 0.2201, 0.23, 1.0, 1.979 }) {
        SCOPED_TRACE(time);
        const auto frame = cut.frame(cut.box, time);
        ASSERT_TRUE(frame);
        EXPECT_EQ(frame->opacity, 1);
        EXPECT_EQ(frame->strokeProgress, 1);
    }
    EXPECT_FALSE(cut.frame(cut.box, 1.9801));
}

TEST_F(PreviewTest, TheBoxOutlineGrowsFromNothingToWhole)
{
    const Script script(Entrance::automatic);
    const QRect boxArea(2 * 36, 2 * 5, 2 * 24, 2 * 18);
    const auto early = script.frame(script.box, 0.22003);
    ASSERT_TRUE(early);
    EXPECT_LE(early->strokeProgress, 0.001);
    EXPECT_EQ(redPixels(tile(script, 0.22003), boxArea), 0);
    const auto partway = script.frame(script.box, 0.35);
    ASSERT_TRUE(partway);
    ASSERT_GT(partway->strokeProgress, 0.05);
    ASSERT_LT(partway->strokeProgress, 0.95);
    const int growing = redPixels(tile(script, 0.35), boxArea);
    const int whole = redPixels(tile(script, 1.0), boxArea);
    EXPECT_GT(growing, 0);
    EXPECT_LT(growing, whole);
    EXPECT_NEAR(double(whole), double(redPixels(tile(script, std::nullopt), boxArea)), whole * 0.05);
}

TEST_F(PreviewTest, FillsAndStrokesSitOnTheDevicePixelGrid)
{
    const Script::TileSpace one(64, 1), two(64, 2);
    const auto [atOne, widthOne] = one.outlined(Script::boxRect, 1);
    EXPECT_EQ(widthOne, 1);
    EXPECT_EQ(atOne.left(), 37.5);
    EXPECT_EQ(atOne.top(), 6.5);
    const auto [atTwo, widthTwo] = two.outlined(Script::boxRect, 1);
    EXPECT_EQ(widthTwo, 1);
    EXPECT_EQ(atTwo.left(), 37);
    EXPECT_EQ(atTwo.top(), 6);
    const QRectF filled = two.filled({ 9.3, 30.26, 0.1, 2 });
    EXPECT_EQ(filled.left(), 9.5);
    EXPECT_EQ(filled.top(), 30.5);
    EXPECT_EQ(filled.width(), 0.5);
}

TEST_F(PreviewTest, ReducedMotionShowsTheFinishedSceneAtTheMarkOpacity)
{
    const Script script(Entrance::fade);
    const QPoint inTag(2 * 18, 2 * 28);
    const int base = tile(script, 0.1).pixelColor(inTag).red();
    const int selected = tile(script, std::nullopt, 2, true).pixelColor(inTag).red() - base;
    const int plain = tile(script, std::nullopt, 2, false).pixelColor(inTag).red() - base;
    EXPECT_NEAR(double(plain) / selected, 0.55 / 0.7, 0.05);

    ManualClock clock;
    AnnotationMotionMiniPreview preview(clock, clock.monotonicNow(), false, Entrance::fade);
    preview.setReduceMotionOverride(true);
    preview.show();
    EXPECT_FALSE(preview.isAnimating());
    EXPECT_FALSE(preview.elapsedNow());
    preview.setReduceMotionOverride(false);
    EXPECT_TRUE(preview.isAnimating());
    clock.advance(1);
    EXPECT_NEAR(*preview.elapsedNow(), 0.55, 1e-9);
    preview.hide();
    EXPECT_FALSE(preview.isAnimating());
}

TEST(AnnotationMotionPreviewScript, ElapsedWrapsIntoTheLoop)
{
    struct Case {
        double since;
        double elapsed;
    };
    for (const auto& item : std::vector<Case> { { 0, 0 }, { 1, 0.55 }, { 4, 0 }, { 5, 0.55 }, { -1, 2.2 - 0.55 }, { -4, 0 } }) {
        SCOPED_TRACE(item.since);
        EXPECT_NEAR(Script::elapsed(100, 100 + item.since), item.elapsed, 1e-9);
    }
    const double huge = Script::elapsed(0, 1e15);
    EXPECT_GE(huge, 0);
    EXPECT_LT(huge, 2.2);
    EXPECT_EQ(Script::elapsed(0, std::numeric_limits<double>::infinity()), 0);
}

TEST_F(PreviewTest, PicturesOfTheThreeTiles)
{
    const auto folder = screenshotFolder();
    std::filesystem::create_directories(folder);
    const std::vector<double> times { 0.1, 0.26, 0.35, 0.6, 1.9 };
    QImage sheet(QSize(3 * 72, int(times.size()) * 48) * 2, QImage::Format_ARGB32_Premultiplied);
    sheet.setDevicePixelRatio(2);
    sheet.fill(QColor(30, 30, 32));
    QPainter painter(&sheet);
    for (std::size_t row = 0; row < times.size(); ++row)
        for (int column = 0; column < 3; ++column) {
            painter.save();
            painter.translate(column * 72 + 4, double(row) * 48 + 4);
            AnnotationMotionMiniPreview::paint(painter, Script(motionEntrances[column]), QSizeF(64, 40), 2, times[row], column == 0);
            painter.restore();
        }
    painter.end();
    EXPECT_TRUE(sheet.save(QString::fromStdString((folder / "annotationMotionTiles.png").string())));
}

struct MotionTest : PickerTest {
    MotionTest()
    {
        const std::vector<Clip> clips { clipOver(0, 60) };
        first = shownDuring(arrowAnnotation(), 2, 4, clips, Entrance::automatic);
        second = shownDuring(rectangleAnnotation(), 10, 12, clips, Entrance::fade);
        video->updateProject([&](Project& project) { project.annotations = { first, second }; });
    }
    AnnotationMotionControl& control(bool showsTitle = true) { return place(new AnnotationMotionControl(*video, presented, showsTitle, &window)); }

    Annotation first;
    Annotation second;
};

TEST_F(MotionTest, MixedTargetsReadMixedAndAChoiceIsOneStep)
{
    auto& button = control();
    EXPECT_EQ(button.title(), "Mixed");
    EXPECT_EQ(accessibleText(button, QAccessible::Description), "Mixed");
    EXPECT_EQ(button.objectName(), "videoAnnotation_motion");
    QTest::mouseClick(&button, Qt::LeftButton);
    ASSERT_NE(button.picker(), nullptr);
    EXPECT_EQ(button.picker()->objectName(), "videoAnnotation_motionPicker");
    std::vector<std::string> ids;
    for (auto* tile : button.picker()->tiles()) {
        ids.push_back(tile->objectName().toStdString());
        EXPECT_FALSE(tile->isSelected());
        EXPECT_EQ(tile->preview().elapsedNow().value_or(0), button.picker()->tiles().front()->preview().elapsedNow().value_or(0));
    }
    EXPECT_EQ(ids, (std::vector<std::string> { "videoAnnotation_motion_auto", "videoAnnotation_motion_fade", "videoAnnotation_motion_none" }));
    QTest::mouseClick(button.picker()->tiles()[2], Qt::LeftButton);
    settle();
    EXPECT_FALSE(isPresented);
    EXPECT_EQ(video->undoActionName(), "Change Annotation Motion");
    for (const auto& annotation : video->project->annotations)
        EXPECT_EQ(annotation.videoTiming->entrance, Entrance::none);
    EXPECT_EQ(*video->annotations().defaultVideoAnnotationEntrance(), Entrance::none);
    EXPECT_EQ(button.title(), "None");
}

TEST_F(MotionTest, TheButtonKeepsItsWidthAndTheCompactTooltipNamesTheMotion)
{
    auto& wide = control(true);
    std::set<int> widths;
    for (const Entrance entrance : motionEntrances) {
        video->annotations().applyVideoAnnotationEntrance(entrance);
        settle();
        widths.insert(wide.width());
    }
    video->updateProject([&](Project& project) { project.annotations.back().videoTiming->entrance = Entrance::fade; });
    video->updateProject([&](Project& project) { project.annotations.front().videoTiming->entrance = Entrance::automatic; });
    settle();
    ASSERT_EQ(wide.title(), "Mixed");
    widths.insert(wide.width());
    EXPECT_EQ(widths.size(), 1u);
    EXPECT_EQ(wide.tooltipText(), "Motion");

    auto* compact = new AnnotationMotionControl(*video, presented, false, &window);
    video->annotations().applyVideoAnnotationEntrance(Entrance::fade);
    settle();
    EXPECT_EQ(compact->tooltipText(), "Motion: Fade");
    EXPECT_TRUE(compact->trigger().configuration().reservedTitles.empty());
}

TEST_F(MotionTest, TheScopeFlagFollowsHoverAndThePickerAndIsWrittenOnlyOnChange)
{
    std::vector<bool> writes;
    const auto watching = video->annotations().isVideoAnnotationMotionScopeShown().changes().connect([&](bool shown) { writes.push_back(shown); });
    auto& button = control();
    EXPECT_TRUE(writes.empty());
    sendHover(button, true);
    QTest::mouseClick(&button, Qt::LeftButton);
    ASSERT_TRUE(isPresented);
    sendHover(button, false);
    EXPECT_EQ(writes, std::vector<bool> { true });
    QTest::mouseClick(&button, Qt::LeftButton);
    EXPECT_FALSE(isPresented);
    EXPECT_EQ(writes, (std::vector<bool> { true, false }));
    sendHover(button, true);
    button.hide();
    EXPECT_EQ(writes, (std::vector<bool> { true, false, true, false }));
    EXPECT_FALSE(*video->annotations().isVideoAnnotationMotionScopeShown());
}

TEST_F(PickerTest, WithoutTargetsAChoiceChangesOnlyTheDefault)
{
    auto& button = place(new AnnotationMotionControl(*video, presented, true, &window));
    const auto before = video->undoActionName();
    EXPECT_EQ(button.title(), "Auto");
    QTest::mouseClick(&button, Qt::LeftButton);
    ASSERT_NE(button.picker(), nullptr);
    EXPECT_TRUE(button.picker()->tiles()[0]->isSelected());
    QTest::mouseClick(button.picker()->tiles()[1], Qt::LeftButton);
    settle();
    EXPECT_EQ(*video->annotations().defaultVideoAnnotationEntrance(), Entrance::fade);
    EXPECT_EQ(video->undoActionName(), before);
    EXPECT_TRUE(video->project->annotations.empty());
}

}
}
