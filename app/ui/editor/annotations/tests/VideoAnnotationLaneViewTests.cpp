#include "app/ui/editor/annotations/VideoAnnotationLaneView.h"

#include "app/editor/EditorViewModel.h"
#include "app/editor/annotations/EditorAnnotations.h"
#include "app/editor/look/EditorLook.h"
#include "app/editor/playback/EditorPlayback.h"
#include "app/editor/tests/VideoAnnotationTestSupport.h"
#include "app/ui/kit/DesignSystem/DSColors.h"
#include "tests/support/ScreenshotFolder.h"

#include <QAccessible>
#include <QApplication>
#include <QMenu>
#include <QPainter>
#include <QTest>
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>

namespace kestrovane::laneViewTests {
namespace {

using namespace kestrovane::test;
using Entrance = VideoAnnotationTiming::Entrance;

constexpr double laneScale = 128;
const std::vector<Clip> clips { clipOver(0, 60) };

void settle()
{
    for (int turn = 0; turn < 3; ++turn)
        QCoreApplication::processEvents();
}

QImage render(VideoAnnotationLaneView& lane, double ratio)
{
    QImage image(lane.rect().size() * ratio, QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(ratio);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    lane.paint(painter);
    return image;
}

// A lane over a real editor, inside a container as the timeline's content holds it, drawn at 128 pt a
// second with a viewport of 1000 pt from the start.
struct LaneTest : ::testing::Test {
    int argc = 1;
    char name[40] = "kv_ui_editor_annotations_tests";
    char* argv[2] = { name, nullptr };
    QApplication application { argc, argv };

    explicit LaneTest(std::vector<Annotation> annotations = {})
        : video(std::move(annotations), clips)
    {
        container->resize(8000, 200);
        lane = new VideoAnnotationLaneView(*video, { [this](double x) { scrubs.push_back(x); }, [this] { ++scrubEnds; }, nullptr }, container.get());
        lane->setReduceMotionOverride(true);
        lane->setGeometry(0, 100, static_cast<int>(60 * laneScale), 84);
        sync();
    }
    ~LaneTest() override
    {
        container.reset();
        settle();
    }

    void sync(double offset = 0, double viewport = 1000)
    {
        lane->setInputs({ video->annotations().videoAnnotationChipLayout(), 60 * laneScale, laneScale, video.playhead(), offset, viewport });
    }
    void hover(QPointF point) { lane->interactor().hoverChanged(Point { point.x(), point.y() }, false, lane->context()); }
    const VideoAnnotationChip& chip(std::size_t index = 0) const { return lane->inputs().layout.chips.at(index); }
    QPointF chipCentre(std::size_t index = 0) const { return lane->chipFrame(chip(index)).center(); }

    VideoEditor video;
    std::unique_ptr<QWidget> container = std::make_unique<QWidget>();
    VideoAnnotationLaneView* lane = nullptr;
    std::vector<double> scrubs;
    int scrubEnds = 0;
};

struct OneArrowLane : LaneTest {
    OneArrowLane()
        : LaneTest({ shownDuring(arrowAnnotation(), 10, 12, clips) })
    {
    }
};

TEST(VideoAnnotationLaneItems, ChipLookThresholds)
{
    struct Case {
        double width;
        bool symbol;
        bool text;
        bool handles;
        double padding;
    };
    const std::vector<Case> cases {
        { 6, false, false, false, 0 },
        { 23.9, false, false, false, 0 },
        { 24, true, false, false, 0 },
        { 47.9, true, false, false, 0 },
        { 48, true, false, true, 0 },
        { 79.9, true, false, true, 0 },
        { 80, true, true, true, 18 },
    };
    for (const auto& item : cases) {
        SCOPED_TRACE(item.width);
        VideoAnnotationChipView view { { std::string("arrow.up.right"), "Arrow", "Arrow" }, item.width };
        const auto caption = view.caption();
        EXPECT_EQ(caption.has_value(), item.symbol);
        EXPECT_EQ(caption && caption->text.has_value(), item.text);
        EXPECT_EQ(view.chrome().showsHandles, item.handles);
        EXPECT_EQ(view.captionPadding(), item.padding);
    }
    // An empty label never shows text nor its padding.
    VideoAnnotationChipView blank { { std::string("number"), "", "" }, 200 };
    EXPECT_FALSE(blank.caption()->text);
    EXPECT_EQ(blank.captionPadding(), 0);
}

TEST(VideoAnnotationLaneItems, ChipLooksFollowSelectionAndState)
{
    using Selection = VideoAnnotationChipSelectionState;
    struct Case {
        const char* name;
        VideoAnnotationChipView view;
        bool selected, outlined, emphasized, opaque;
    };
    const VideoAnnotationChipContent content { std::string("textformat"), "Note", "Text" };
    const std::vector<Case> cases {
        { "at rest", { content, 100 }, false, false, false, false },
        { "selected", { content, 100, Selection::selected }, true, false, true, false },
        { "partial", { content, 100, Selection::partial }, false, true, true, false },
        { "live", { content, 100, Selection::none, true }, false, false, true, false },
        { "grabbed", { content, 100, Selection::none, false, true, true }, false, false, false, true },
    };
    for (const auto& item : cases) {
        SCOPED_TRACE(item.name);
        const auto chrome = item.view.chrome();
        EXPECT_EQ(chrome.isSelected, item.selected);
        EXPECT_EQ(chrome.isOutlined, item.outlined);
        EXPECT_EQ(item.view.caption()->isEmphasized, item.emphasized);
        EXPECT_EQ(chrome.opaqueBacking, item.opaque);
        EXPECT_EQ(chrome.isGrabbed, item.opaque);
    }
    EXPECT_EQ(VideoAnnotationOverflowView { 12 }.text(), "+12");
    EXPECT_EQ(overflowText(12), "12 more");
}

TEST(VideoAnnotationLaneItems, DotsGrowWhileHoveredUnlessMotionIsReduced)
{
    EXPECT_DOUBLE_EQ((VideoAnnotationClickDotView { 0, false }.opacity()), 0.3);
    EXPECT_DOUBLE_EQ((VideoAnnotationClickDotView { 1, false }.opacity()), 0.7);
    EXPECT_DOUBLE_EQ((VideoAnnotationClickDotView { 1, false }.scale()), 1.5);
    EXPECT_DOUBLE_EQ((VideoAnnotationClickDotView { 1, true }.scale()), 1);
    EXPECT_DOUBLE_EQ((VideoAnnotationClickDotView { 0, false }.scale()), 1);
}

TEST(VideoAnnotationLaneItems, TimeBubbleDimsTheEdgeNotDraggedAndNamesTheSnap)
{
    const QColor label = DS::Colors::resolved(DS::Colors::System::label);
    const QColor dimmed = DS::Colors::resolved(DS::Colors::System::secondaryLabel);
    const VideoAnnotationTiming::DisplayRange range { 1.2, 3.5 };
    const auto texts = [](const VideoAnnotationFloatingLabel& shown) {
        QStringList parts;
        for (const auto& run : shown.runs)
            parts << run.text;
        return parts.join('|');
    };
    const auto hovering = VideoAnnotationTimeBubble { range, std::nullopt, std::nullopt }.label();
    EXPECT_EQ(texts(hovering), QString::fromUtf8("00:01.2|\u2013|00:03.5"));
    EXPECT_EQ(hovering.runs[0].color, label);
    EXPECT_EQ(hovering.runs[2].color, label);

    const auto endDrag = VideoAnnotationTimeBubble { range, VideoAnnotationLanePart::endEdge, VideoAnnotationSnapKind::playhead }.label();
    EXPECT_EQ(texts(endDrag), QString::fromUtf8("00:01.2|\u2013|00:03.5|\u00B7|Playhead"));
    EXPECT_EQ(endDrag.runs[0].color, dimmed);
    EXPECT_EQ(endDrag.runs[2].color, label);
    EXPECT_EQ(endDrag.runs[4].color, dimmed);

    const auto startDrag = VideoAnnotationTimeBubble { range, VideoAnnotationLanePart::startEdge, VideoAnnotationSnapKind::clipEdge }.label();
    EXPECT_EQ(startDrag.runs[0].color, label);
    EXPECT_EQ(startDrag.runs[2].color, dimmed);
    EXPECT_EQ(startDrag.runs[4].text, "Clip Edge");

    EXPECT_EQ(texts(VideoAnnotationOverflowLabel { 3 }.label()), "3 more");
    const auto click = VideoAnnotationClickLabel { { 1, 4.5, { 0.5, 0.5 } } }.label();
    EXPECT_EQ(click.runs[0].symbol, "arrow.up.right");
    EXPECT_EQ(click.runs[1].text, "00:04.5");
}

TEST(VideoAnnotationLaneItems, SnapGuideSitsOnWholeDevicePixels)
{
    EXPECT_DOUBLE_EQ(VideoAnnotationSnapGuideView::snapped(10.3, 1), 10);
    EXPECT_DOUBLE_EQ(VideoAnnotationSnapGuideView::snapped(10.3, 2), 10.5);
    EXPECT_DOUBLE_EQ(VideoAnnotationSnapGuideView::snapped(10.25, 2), 10.5);
    EXPECT_DOUBLE_EQ(VideoAnnotationSnapGuideView::snapped(-10.25, 2), -10.5);

    // At ratio 2 the 1 pt line covers two whole device columns; at ratio 1 it straddles two halves.
    for (const double ratio : { 1.0, 2.0 }) {
        SCOPED_TRACE(ratio);
        QImage image(QSize(40, 10) * ratio, QImage::Format_ARGB32_Premultiplied);
        image.setDevicePixelRatio(ratio);
        image.fill(Qt::transparent);
        {
            QPainter painter(&image);
            painter.setRenderHint(QPainter::Antialiasing);
            VideoAnnotationSnapGuideView { VideoAnnotationSnapGuideView::snapped(10.3, ratio), 10 }.paint(painter);
        }
        const auto alpha = [&](int column) { return qAlpha(image.pixel(column, 2)); };
        const int full = qRound(255 * VideoAnnotationSnapGuideView::opacity);
        if (ratio == 2) {
            EXPECT_EQ(alpha(19), 0);
            EXPECT_NEAR(alpha(20), full, 2);
            EXPECT_NEAR(alpha(21), full, 2);
            EXPECT_EQ(alpha(22), 0);
        } else {
            EXPECT_EQ(alpha(8), 0);
            EXPECT_NEAR(alpha(9), full / 2, 3);
            EXPECT_NEAR(alpha(10), full / 2, 3);
            EXPECT_EQ(alpha(11), 0);
        }
    }
}

TEST(VideoAnnotationLaneHeight, GrowsByRow)
{
    EXPECT_EQ(VideoAnnotationLaneView::height(0), 32);
    EXPECT_EQ(VideoAnnotationLaneView::height(1), 32);
    EXPECT_EQ(VideoAnnotationLaneView::height(2), 58);
    EXPECT_EQ(VideoAnnotationLaneView::height(3), 84);
}

TEST_F(OneArrowLane, ChipsStackAndAZeroLengthRangeKeepsTheMinimumWidth)
{
    auto layout = lane->inputs().layout;
    auto shortChip = layout.chips.front();
    shortChip.memberIDs = { Uuid::random() };
    shortChip.displayRange = { 20, 20 };
    auto broken = shortChip;
    broken.memberIDs = { Uuid::random() };
    broken.displayRange = { std::nan(""), 3 };
    layout.chips.push_back(shortChip);
    layout.chips.push_back(broken);
    lane->setInputs({ layout, 60 * laneScale, laneScale, 10, 0, 1000 });
    const auto drawn = lane->drawnChips();
    ASSERT_EQ(drawn.size(), 2u);
    const auto zeroLength = std::ranges::find_if(drawn, [&](const auto& item) { return item.chip.id() == shortChip.id(); });
    ASSERT_NE(zeroLength, drawn.end());
    EXPECT_EQ(zeroLength->view.width, VideoAnnotationLaneGeometry::minimumChipWidth);
    EXPECT_EQ(zeroLength->origin.x(), 20 * laneScale);
    // The playhead at a chip's start marks it live.
    EXPECT_TRUE(drawn.front().view.isLive);
    lane->setInputs({ layout, 60 * laneScale, laneScale, 12, 0, 1000 });
    EXPECT_FALSE(lane->drawnChips().front().view.isLive);

    // Selected chips stack above the others.
    video->annotations().selectVideoAnnotationChip(layout.chips.front());
    const auto stacked = lane->drawnChips();
    EXPECT_EQ(stacked.back().chip.id(), layout.chips.front().id());
    EXPECT_EQ(stacked.back().stackingOrder, 2);
    EXPECT_NO_FATAL_FAILURE(render(*lane, 2));
}

TEST_F(OneArrowLane, SnapGuideShowsOnlyInsideTheViewportEdgesIncluded)
{
    // The chip's start dragged to 3 pt from the playhead at 20 s snaps to it.
    video->playback().currentTime().set(20);
    const Point body { chipCentre().x(), chipCentre().y() };
    auto& interactor = lane->interactor();
    const double dx = 10 * laneScale - 3;
    interactor.dragChanged({ body, body, {} }, lane->context());
    interactor.dragChanged({ body, { body.x + dx, body.y }, { dx, 0 } }, lane->context());
    ASSERT_TRUE(interactor.snapGuide().get());
    const double x = 20 * laneScale;
    struct Case {
        const char* name;
        double offset;
        double viewport;
        bool shown;
    };
    const std::vector<Case> cases {
        { "at the left edge", x, 500, true },
        { "a pixel past the left edge", x + 1, 500, false },
        { "at the right edge", x - 500, 500, true },
        { "a pixel past the right edge", x - 501, 500, false },
    };
    for (const auto& item : cases) {
        SCOPED_TRACE(item.name);
        lane->setInputs({ lane->inputs().layout, 60 * laneScale, laneScale, 20, item.offset, item.viewport });
        EXPECT_EQ(lane->snapGuideX().has_value(), item.shown);
    }
    interactor.dragEnded({ body, { body.x + dx, body.y }, { dx, 0 } }, lane->context());
    EXPECT_EQ(video->undoActionName(), "Change Annotation Timing");
    EXPECT_FALSE(lane->snapGuideX());
}

TEST_F(OneArrowLane, FloatingLabelStaysInsideTheViewport)
{
    sync(0, 8000);
    hover(chipCentre());
    video.advance(VideoAnnotationLaneInteractor::chipBubbleDelay + 0.05);
    QImage scratch(8000, 100, QImage::Format_ARGB32_Premultiplied);
    const auto measure = [&] {
        QPainter painter(&scratch);
        lane->paintFloatingLabel(painter);
    };
    measure();
    auto shown = lane->floatingLabel();
    ASSERT_TRUE(shown);
    const double w = shown->frame.width();
    ASSERT_GT(w, 40);
    EXPECT_EQ(shown->frame.bottom(), -4);
    EXPECT_DOUBLE_EQ(shown->frame.center().x(), chipCentre().x());

    struct Case {
        const char* name;
        double offset;
        double viewport;
        double left;
    };
    const double centre = chipCentre().x();
    const std::vector<Case> cases {
        { "pushed in from the right edge", centre - 400, 400, centre - 4 - w },
        { "pushed in from the left edge", centre, 400, centre + 4 },
        { "a viewport narrower than the label keeps the left margin", centre - 10, 20, centre - 10 + 4 },
    };
    for (const auto& item : cases) {
        SCOPED_TRACE(item.name);
        lane->setInputs({ lane->inputs().layout, 60 * laneScale, laneScale, 0, item.offset, item.viewport });
        measure();
        shown = lane->floatingLabel();
        ASSERT_TRUE(shown);
        EXPECT_NEAR(shown->frame.left(), item.left, 1e-9);
    }

    // The chip leaves the layout (an undo, say): its bubble shows nothing.
    lane->setInputs({ VideoAnnotationChipLayoutResult::empty(), 60 * laneScale, laneScale, 0, 0, 1000 });
    EXPECT_FALSE(lane->floatingLabel());
}

TEST_F(OneArrowLane, TheFloatingLabelFadesInQuicklyAndOutSlowly)
{
    lane->setReduceMotionOverride(false);
    sync(0, 8000);
    EXPECT_EQ(lane->floatingLabelOpacity(), 0);
    hover(chipCentre());
    video.advance(VideoAnnotationLaneInteractor::chipBubbleDelay + 0.01);
    settle();
    ASSERT_TRUE(lane->floatingLabel());
    QImage picture(8000, 100, QImage::Format_ARGB32_Premultiplied);
    const auto paintLabel = [&] {
        picture.fill(Qt::transparent);
        QPainter painter(&picture);
        painter.translate(0, 60);
        lane->paintFloatingLabel(painter);
    };
    // Measured at its first paint, placed at the next.
    paintLabel();
    settle();
    video.surroundings.clock.advance(0.05);
    const double comingIn = lane->floatingLabelOpacity();
    EXPECT_GT(comingIn, 0);
    EXPECT_LT(comingIn, 1);
    video.surroundings.clock.advance(0.2);
    EXPECT_DOUBLE_EQ(lane->floatingLabelOpacity(), 1);

    // Gone: it fades over 0.35 s, still drawn meanwhile.
    lane->interactor().abandon();
    settle();
    ASSERT_FALSE(lane->floatingLabel());
    video.surroundings.clock.advance(0.2);
    EXPECT_GT(lane->floatingLabelOpacity(), 0);
    paintLabel();
    const QPoint insideLabel(static_cast<int>(chipCentre().x()), 60 - 14);
    EXPECT_GT(qAlpha(picture.pixel(insideLabel)), 0);
    video.surroundings.clock.advance(0.2);
    EXPECT_EQ(lane->floatingLabelOpacity(), 0);
}

struct MenuLane : LaneTest {
    static std::vector<Annotation> annotations()
    {
        return {
            shownDuring(arrowAnnotation(), 2, 4, clips, Entrance::fade),
            shownDuring(arrowAnnotation(), 10, 12, clips, Entrance::automatic),
            shownDuring(rectangleAnnotation(), 10, 12, clips, Entrance::fade),
            shownDuring(mosaicAnnotation(), 20, 24, clips),
        };
    }
    MenuLane()
        : LaneTest(annotations())
    {
    }
    const VideoAnnotationChip& chipWith(std::size_t members, bool privacy) const
    {
        for (const auto& item : lane->inputs().layout.chips)
            if (item.memberIDs.size() == members && item.key.isPrivacy == privacy)
                return item;
        throw std::runtime_error("no such chip");
    }
    std::unique_ptr<QMenu> menuOn(const VideoAnnotationChip& chip)
    {
        hover(lane->chipFrame(chip).center());
        return lane->makeContextMenu();
    }
    static QStringList texts(const QMenu& menu)
    {
        QStringList shown;
        for (const auto* action : menu.actions())
            shown << (action->isSeparator() ? QString("-") : action->text() + (action->isChecked() ? "*" : ""));
        return shown;
    }
};

TEST_F(MenuLane, MenusOfChips)
{
    const auto single = menuOn(chipWith(1, false));
    ASSERT_TRUE(single);
    EXPECT_EQ(texts(*single), (QStringList { "Motion", "Duplicate", "-", "Delete" }));
    EXPECT_EQ(texts(*single->actions().front()->menu()), (QStringList { "Auto", "Fade*", "None" }));

    // Members of different entrances: every toggle off; a choice gives all of them the entrance.
    const auto& mixed = chipWith(2, false);
    const auto menu = menuOn(mixed);
    ASSERT_TRUE(menu);
    QMenu* motion = menu->actions().front()->menu();
    EXPECT_EQ(texts(*motion), (QStringList { "Auto", "Fade", "None" }));
    motion->actions().at(2)->trigger();
    EXPECT_EQ(video->undoActionName(), "Change Annotation Motion");
    for (const auto& annotation : video->project->annotations) {
        if (std::ranges::find(mixed.memberIDs, annotation.id) != mixed.memberIDs.end()) {
            EXPECT_EQ(annotation.videoTiming->entrance, Entrance::none);
        }
    }

    const auto privacy = menuOn(chipWith(1, true));
    ASSERT_TRUE(privacy);
    EXPECT_EQ(texts(*privacy), (QStringList { "Duplicate", "-", "Delete" }));

    // Nothing on empty lane.
    hover({ 40 * laneScale, 16 });
    EXPECT_FALSE(lane->makeContextMenu());
}

TEST_F(MenuLane, DeleteIsOneStepNamedForItsCount)
{
    const std::size_t before = video->project->annotations.size();
    menuOn(chipWith(2, false))->actions().back()->trigger();
    EXPECT_EQ(video->undoActionName(), "Delete Annotations");
    EXPECT_EQ(video->project->annotations.size(), before - 2);
    sync();
    menuOn(chipWith(1, true))->actions().back()->trigger();
    EXPECT_EQ(video->undoActionName(), "Delete Annotation");
    EXPECT_EQ(video->project->annotations.size(), before - 3);
}

TEST_F(MenuLane, ARightPressOnAChipSelectsItAndOpensItsMenu)
{
    container->show();
    settle();
    const auto& mixed = chipWith(2, false);
    const QPoint point = lane->chipFrame(mixed).center().toPoint();
    QTest::mouseMove(lane, point);
    QTest::mousePress(lane, Qt::RightButton, {}, point);
    EXPECT_EQ(video->annotations().videoAnnotationChipSelectionState(mixed), VideoAnnotationChipSelectionState::selected);
    auto* menu = lane->findChild<QMenu*>("videoAnnotationLane_menu");
    ASSERT_NE(menu, nullptr);
    EXPECT_TRUE(menu->isVisible());
    menu->close();
    settle();

    QTest::mousePress(lane, Qt::RightButton, {}, QPoint(static_cast<int>(40 * laneScale), 16));
    EXPECT_EQ(lane->findChild<QMenu*>("videoAnnotationLane_menu"), nullptr);
}

TEST_F(OneArrowLane, ChangesAbandonAPressOnceAndNothingRunsOnFirstShow)
{
    container->show();
    settle();
    EXPECT_EQ(scrubEnds, 0);
    const auto pressEmpty = [&] {
        lane->interactor().dragChanged({ { 40, 16 }, { 40, 16 }, {} }, lane->context());
        ASSERT_EQ(scrubs.size(), 1u);
        scrubs.clear();
        scrubEnds = 0;
    };
    struct Case {
        const char* name;
        std::function<void()> change;
    };
    const std::vector<Case> cases {
        { "the clips change", [&] { video->updateProject([](Project& project) { project.clips.front().sourceEnd = 50; }); } },
        { "annotation mode ends", [&] {
             video->activeDrawTool.set(DrawTool::select);
             settle();
             pressEmpty();
             video->activeDrawTool.set(std::nullopt);
         } },
        { "the lane hides", [&] { lane->hide(); } },
    };
    for (const auto& item : cases) {
        SCOPED_TRACE(item.name);
        lane->show();
        settle();
        pressEmpty();
        item.change();
        settle();
        EXPECT_EQ(scrubEnds, 1);
    }
}

TEST_F(OneArrowLane, PlaybackStartingCommitsARunningDrag)
{
    container->show();
    settle();
    const Point body { chipCentre().x(), chipCentre().y() };
    lane->interactor().dragChanged({ body, body, {} }, lane->context());
    lane->interactor().dragChanged({ body, { body.x + 128, body.y }, { 128, 0 } }, lane->context());
    ASSERT_TRUE(lane->interactor().drag().get());
    video->playback().isPlaying().set(true);
    settle();
    EXPECT_EQ(video->undoActionName(), "Change Annotation Timing");
    EXPECT_FALSE(lane->interactor().drag().get());
}

TEST_F(OneArrowLane, ARealDragIsOneTimingStep)
{
    container->show();
    settle();
    const QPoint start = chipCentre().toPoint();
    QTest::mousePress(lane, Qt::LeftButton, {}, start);
    for (int step = 1; step <= 4; ++step)
        QTest::mouseMove(lane, start + QPoint(32 * step, 0));
    QTest::mouseRelease(lane, Qt::LeftButton, {}, start + QPoint(128, 0));
    EXPECT_EQ(video->undoActionName(), "Change Annotation Timing");
    const auto range = video->project->annotations.front().videoTiming->displayRange(video->project->clips);
    ASSERT_TRUE(range);
    EXPECT_NEAR(range->lowerBound, 11, 1e-6);
    video->performUndo();
    EXPECT_NE(video->undoActionName(), "Change Annotation Timing");
}

TEST_F(OneArrowLane, RowsGlideAndNewChipsFadeUnlessMotionIsReduced)
{
    lane->setReduceMotionOverride(false);
    auto layout = lane->inputs().layout;
    const auto first = layout.chips.front();
    auto moved = layout;
    moved.chips.front().row = 1;
    moved.rowCount = 2;
    const double rowZero = lane->chipFrame(first).y();
    const double rowOne = lane->chipFrame(moved.chips.front()).y();
    ASSERT_GT(rowOne, rowZero);
    lane->setInputs({ moved, 60 * laneScale, laneScale, 0, 0, 1000 });
    video.surroundings.clock.advance(0.1);
    const double midway = lane->drawnChips().front().origin.y();
    EXPECT_GT(midway, rowZero);
    EXPECT_LT(midway, rowOne);
    video.surroundings.clock.advance(2);
    EXPECT_DOUBLE_EQ(lane->drawnChips().front().origin.y(), rowOne);

    // A chip that comes fades in; with motion reduced a row change is at once.
    auto added = moved;
    auto newcomer = first;
    newcomer.memberIDs = { Uuid::random() };
    newcomer.displayRange = { 30, 32 };
    added.chips.push_back(newcomer);
    lane->setInputs({ added, 60 * laneScale, laneScale, 0, 0, 1000 });
    EXPECT_LT(lane->drawnChips().back().opacity, 0.5);
    video.surroundings.clock.advance(0.2);
    EXPECT_DOUBLE_EQ(lane->drawnChips().back().opacity, 1);

    lane->setReduceMotionOverride(true);
    lane->setInputs({ layout, 60 * laneScale, laneScale, 0, 0, 1000 });
    EXPECT_DOUBLE_EQ(lane->drawnChips().front().origin.y(), rowZero);
}

struct AccessibleLane : LaneTest {
    AccessibleLane()
        : LaneTest({ shownDuring(textAnnotation("Hello\nthere"), 10, 12, clips) })
    {
        video->look().setRecordedClickEvents({ { 3, 0.25, 0.25 } }, { { 3, 0.25, 0.25 } });
        video->activeDrawTool.set(DrawTool::select);
        // One more chip hidden behind a pill beside the text's chip.
        auto layout = video->annotations().videoAnnotationChipLayout();
        hidden = layout.chips.front();
        hidden.memberIDs = { Uuid::random() };
        layout.overflow.push_back({ { hidden }, { 20, 22 }, 0 });
        lane->setInputs({ layout, 60 * laneScale, laneScale, 0, 0, 1000 });
        container->show();
        settle();
    }
    QAccessibleInterface* root() const { return QAccessible::queryAccessibleInterface(lane); }
    VideoAnnotationChip hidden;
};

TEST_F(AccessibleLane, ChipsPillsAndDotsAreElements)
{
    auto* lane = root();
    ASSERT_NE(lane, nullptr);
    EXPECT_EQ(lane->text(QAccessible::Name), "Annotations");
    EXPECT_EQ(lane->text(QAccessible::UserText), "videoAnnotationLane_root");
    ASSERT_EQ(lane->childCount(), 3);

    auto* chip = lane->child(0);
    const auto id = this->chip().id();
    EXPECT_EQ(chip->text(QAccessible::Name), "Hello there, Text");
    EXPECT_EQ(chip->text(QAccessible::Value), "00:10.0 to 00:12.0");
    EXPECT_EQ(chip->text(QAccessible::Description), "Adjust to move the annotation by 0.1 second.");
    EXPECT_EQ(chip->text(QAccessible::UserText), QString::fromStdString("videoAnnotationChip_" + id.string()));
    EXPECT_EQ(chip->text(QAccessible::UserText), chip->text(QAccessible::UserText).toUpper().replace("VIDEOANNOTATIONCHIP_", "videoAnnotationChip_"));
    EXPECT_EQ(chip->role(), QAccessible::Button);
    EXPECT_FALSE(chip->state().selected);

    auto* actions = chip->actionInterface();
    ASSERT_NE(actions, nullptr);
    actions->doAction(QAccessibleActionInterface::pressAction());
    EXPECT_TRUE(chip->state().selected);
    EXPECT_EQ(chip->text(QAccessible::Value), "00:10.0 to 00:12.0, Selected");
    actions->doAction(QAccessibleActionInterface::increaseAction());
    EXPECT_EQ(video->undoActionName(), "Change Annotation Timing");
    const auto range = video->project->annotations.front().videoTiming->displayRange(video->project->clips);
    EXPECT_NEAR(range->lowerBound, 10.1, 1e-6);

    auto* pill = lane->child(1);
    EXPECT_EQ(pill->text(QAccessible::Name), "1 more");
    EXPECT_EQ(pill->text(QAccessible::UserText), QString::fromStdString("videoAnnotationOverflow_" + hidden.id().string()));

    auto* dot = lane->child(2);
    EXPECT_EQ(dot->text(QAccessible::Name), "Click, 00:03.0");
    EXPECT_EQ(dot->text(QAccessible::Description), "Add Arrow");
    EXPECT_EQ(dot->text(QAccessible::UserText), "");
    dot->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
    EXPECT_EQ(video->undoActionName(), "Add Arrow");
}

struct PictureLane : LaneTest {
    static std::vector<Annotation> annotations()
    {
        auto first = annotationOfKind(Annotation::Number { .value = 1, .position = { 0.2, 0.2 }, .size = 0.05 });
        auto second = annotationOfKind(Annotation::Number { .value = 2, .position = { 0.4, 0.2 }, .size = 0.05 });
        return {
            shownDuring(textAnnotation("Look <b>here</b>\nnow"), 1, 6, clips),
            shownDuring(arrowAnnotation(), 7, 8, clips),
            shownDuring(first, 9, 13, clips),
            shownDuring(second, 9, 13, clips),
            shownDuring(rectangleAnnotation(), 14, 19, clips),
            shownDuring(mosaicAnnotation(), 3, 16, clips),
        };
    }
    PictureLane()
        : LaneTest(annotations())
    {
        video->look().setRecordedClickEvents({ { 20.5, 0.25, 0.25 }, { 22, 0.5, 0.5 } }, { { 20.5, 0.25, 0.25 }, { 22, 0.5, 0.5 } });
    }
};

TEST_F(PictureLane, PicturesOfTheLaneInItsLooks)
{
    constexpr double pictureScale = 40;
    auto layout = video->annotations().videoAnnotationChipLayout();
    video->annotations().selectVideoAnnotationChip(layout.chips.back());
    video->activeDrawTool.set(DrawTool::select);
    auto hidden = layout.chips.front();
    hidden.memberIDs = { Uuid::random() };
    layout.overflow.push_back({ { hidden, hidden }, { 23.5, 24 }, 0 });
    lane->setGeometry(0, 100, 1000, static_cast<int>(VideoAnnotationLaneView::height(layout.rowCount)));
    lane->setInputs({ layout, 1000, pictureScale, 10, 0, 1000 });
    lane->setDevicePixelRatioOverride(2);
    hover({ lane->chipFrame(layout.chips.front()).center() });
    video.advance(VideoAnnotationLaneInteractor::chipBubbleDelay + 0.05);
    settle();

    const auto folder = test::screenshotFolder();
    std::filesystem::create_directories(folder);
    QImage picture(QSize(1000, 160) * 2, QImage::Format_ARGB32_Premultiplied);
    picture.setDevicePixelRatio(2);
    picture.fill(QColor(30, 30, 32));
    {
        QPainter painter(&picture);
        painter.translate(0, 50);
        // The label is measured at its first paint and shown at its second.
        lane->paintFloatingLabel(painter);
        lane->paint(painter);
        lane->paintFloatingLabel(painter);
    }
    const auto path = folder / "videoAnnotationLane.png";
    EXPECT_TRUE(picture.save(QString::fromStdString(path.string())));
    // The lane is drawn: the picture differs from its background under the lane.
    EXPECT_NE(picture.pixel(200, 150), QColor(30, 30, 32).rgb());
}

}
}
