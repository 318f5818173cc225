#include "app/editor/annotations/EditorAnnotations.h"
#include "app/editor/playback/EditorPlayback.h"
#include "app/editor/tests/EditorTestSupport.h"
#include "app/editor/tools/AnnotationToolDefaults.h"

#include <gtest/gtest.h>

#include <limits>

namespace editorAnnotationsClipboardTests {

using namespace kestrovane;
using namespace kestrovane::test;

namespace {

constexpr double infinity = std::numeric_limits<double>::infinity();
const Point offset { 0.02, 0.02 };

Annotation annotationOf(Annotation::Kind kind)
{
    return { .id = Uuid::random(), .kind = std::move(kind), .color = { 1, 0, 0, 1 }, .lineWidth = 0.01 };
}

Annotation badge(std::int64_t value, Point position)
{
    return annotationOf(Annotation::Number { .value = value, .position = position, .size = 0.04 });
}

struct ClipboardEditor {
    EditorSurroundings surroundings;
    std::shared_ptr<EditorViewModel> editor;
    int notifications = 0;
    Connection counting;

    explicit ClipboardEditor(MediaKind mediaKind = MediaKind::screenshot, std::vector<Annotation> annotations = {},
        std::vector<Rect> regions = {})
    {
        editor = surroundings.open(annotatedProject(*surroundings.preferences.defaults, mediaKind, std::move(annotations)));
        editor->annotations().mosaicRegions().set(std::move(regions));
        counting = editor->objectWillChange().connect([this] { ++notifications; });
    }

    const Annotation& last() const { return editor->project->annotations.back(); }

    std::optional<Annotation> copied() const
    {
        if (!editor->annotations().copiedCanvasItem())
            return std::nullopt;
        const auto* item = std::get_if<CanvasClipboardItem::CopiedAnnotation>(&editor->annotations().copiedCanvasItem()->value);
        return item ? std::optional(item->annotation) : std::nullopt;
    }

    std::optional<Rect> copiedRegion() const
    {
        if (!editor->annotations().copiedCanvasItem())
            return std::nullopt;
        const auto* item = std::get_if<CanvasClipboardItem::CopiedMosaicRegion>(&editor->annotations().copiedCanvasItem()->value);
        return item ? std::optional(item->rect) : std::nullopt;
    }
};

void expectRegion(const Rect& actual, const Rect& expected)
{
    EXPECT_DOUBLE_EQ(actual.x, expected.x);
    EXPECT_DOUBLE_EQ(actual.y, expected.y);
    EXPECT_DOUBLE_EQ(actual.width, expected.width);
    EXPECT_DOUBLE_EQ(actual.height, expected.height);
}

}

TEST(EditorAnnotationsClipboard, CopyingTakesTheSelectionOrARegionAndRefusesWhatIsNotThere)
{
    const Annotation number = badge(3, { 0.2, 0.2 });
    ClipboardEditor clipboard(MediaKind::screenshot, { number }, { Rect { 0.1, 0.1, 0.2, 0.2 } });
    auto& editor = *clipboard.editor;

    EXPECT_FALSE(editor.annotations().copySelectedAnnotation());
    EXPECT_FALSE(editor.annotations().copyMosaicRegion(1));
    EXPECT_FALSE(editor.annotations().copyMosaicRegion(-1));
    EXPECT_FALSE(editor.annotations().pasteCopiedCanvasItem(offset).has_value());
    EXPECT_FALSE(editor.annotations().copiedCanvasItem().has_value());
    EXPECT_EQ(clipboard.notifications, 0);
    EXPECT_FALSE(editor.undoManager().canUndo());

    editor.annotations().selectAnnotation(number.id, std::nullopt);
    clipboard.notifications = 0;
    EXPECT_TRUE(editor.annotations().copySelectedAnnotation());
    EXPECT_EQ(clipboard.copied(), number);
    EXPECT_EQ(clipboard.notifications, 1);

    EXPECT_TRUE(editor.annotations().copyMosaicRegion(0));
    EXPECT_EQ(clipboard.copiedRegion(), (Rect { 0.1, 0.1, 0.2, 0.2 }));
    EXPECT_EQ(clipboard.notifications, 2);
    EXPECT_FALSE(editor.undoManager().canUndo());
}

TEST(EditorAnnotationsClipboard, PastedRegionsStepAwayAndStayInsideTheContent)
{
    struct Case {
        const char* name;
        Rect region;
        std::vector<double> xs;
        std::vector<double> ys;
    };
    const std::vector<Case> cases {
        { "stops at the right edge", { 0.75, 0.3, 0.2, 0.1 }, { 0.77, 0.79, 0.8, 0.8 }, { 0.32, 0.34, 0.36, 0.38 } },
        { "wider than the content", { 0.2, 0.1, 1.5, 0.1 }, { 0, 0 }, { 0.12, 0.14 } },
    };
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        ClipboardEditor clipboard(MediaKind::screenshot, {}, { testCase.region });
        auto& editor = *clipboard.editor;
        ASSERT_TRUE(editor.annotations().copyMosaicRegion(0));
        for (std::size_t paste = 0; paste < testCase.xs.size(); ++paste) {
            const auto result = editor.annotations().pasteCopiedCanvasItem(offset);
            ASSERT_TRUE(result.has_value());
            EXPECT_EQ(*result, CanvasPasteResult::mosaicRegion(static_cast<std::int64_t>(paste) + 1));
            expectRegion(editor.annotations().mosaicRegions()->back(),
                { testCase.xs[paste], testCase.ys[paste], testCase.region.width, testCase.region.height });
            expectRegion(*clipboard.copiedRegion(), editor.annotations().mosaicRegions()->back());
            EXPECT_EQ(editor.undoManager().undoActionName(), "Paste Mosaic");
        }
    }
}

TEST(EditorAnnotationsClipboard, UndoingARegionPasteRestoresTheSelectionOfBefore)
{
    const Annotation number = badge(1, { 0.2, 0.2 });
    ClipboardEditor clipboard(MediaKind::screenshot, { number }, { Rect { 0.1, 0.1, 0.2, 0.2 } });
    auto& editor = *clipboard.editor;
    editor.annotations().mosaicStyle().set(MosaicStyle::blur);
    editor.annotations().copyMosaicRegion(0);
    editor.annotations().selectAnnotation(number.id, std::nullopt);

    editor.annotations().pasteCopiedCanvasItem(offset);
    EXPECT_EQ(editor.annotations().mosaicRegions()->size(), 2u);
    EXPECT_FALSE(editor.annotations().selectedAnnotationId()->has_value());
    EXPECT_FALSE(editor.annotations().editSnapshot().has_value());
    EXPECT_EQ(editor.undoManager().undoActionName(), "Paste Blur");

    editor.performUndo();
    EXPECT_EQ(editor.annotations().mosaicRegions()->size(), 1u);
    EXPECT_EQ(editor.annotations().selectedAnnotationId().get(), number.id);
    EXPECT_EQ(editor.annotations().editSnapshot(), number);
    editor.performRedo();
    EXPECT_EQ(editor.annotations().mosaicRegions()->size(), 2u);
    EXPECT_FALSE(editor.annotations().selectedAnnotationId()->has_value());
}

TEST(EditorAnnotationsClipboard, ABadgePastedTwiceGivesTwoBadgesOfTheSameNumberEachItsOwnStep)
{
    const Annotation number = badge(3, { 0.2, 0.3 });
    ClipboardEditor clipboard(MediaKind::screenshot, { number });
    auto& editor = *clipboard.editor;
    editor.annotations().selectAnnotation(number.id, std::nullopt);
    editor.annotations().copySelectedAnnotation();

    const auto first = editor.annotations().pasteCopiedCanvasItem(offset);
    const auto second = editor.annotations().pasteCopiedCanvasItem(offset);
    ASSERT_EQ(editor.project->annotations.size(), 3u);
    const auto& firstBadge = std::get<Annotation::Number>(editor.project->annotations[1].kind);
    const auto& secondBadge = std::get<Annotation::Number>(editor.project->annotations[2].kind);
    EXPECT_EQ(firstBadge.value, 3);
    EXPECT_EQ(secondBadge.value, 3);
    EXPECT_DOUBLE_EQ(firstBadge.position.x, 0.22);
    EXPECT_DOUBLE_EQ(firstBadge.position.y, 0.32);
    EXPECT_DOUBLE_EQ(secondBadge.position.x, 0.24);
    EXPECT_DOUBLE_EQ(secondBadge.position.y, 0.34);
    EXPECT_EQ(first, CanvasPasteResult::annotation(editor.project->annotations[1].id));
    EXPECT_EQ(second, CanvasPasteResult::annotation(clipboard.last().id));
    EXPECT_NE(clipboard.last().id, number.id);
    EXPECT_EQ(editor.annotations().selectedAnnotationId().get(), clipboard.last().id);
    EXPECT_EQ(clipboard.copied(), clipboard.last());

    std::vector<std::string> names;
    while (editor.undoManager().canUndo()) {
        names.push_back(editor.undoManager().undoActionName());
        editor.performUndo();
    }
    EXPECT_EQ(names, (std::vector<std::string> { "Paste Annotation", "Paste Annotation" }));
    EXPECT_EQ(editor.project->annotations, std::vector { number });
}

TEST(EditorAnnotationsClipboard, UndoThenRedoOfAPasteBringsBackTheSameAnnotationSelected)
{
    const Annotation line = annotationOf(Annotation::Freehand { { { 0.9, 0.5 }, { 0.99, 0.6 } } });
    ClipboardEditor clipboard(MediaKind::screenshot, { line });
    auto& editor = *clipboard.editor;
    editor.annotations().selectAnnotation(line.id, std::nullopt);
    editor.annotations().copySelectedAnnotation();
    const auto result = editor.annotations().pasteCopiedCanvasItem({ 0.05, 0 });
    const Annotation pasted = clipboard.last();
    // Nothing is clamped: the stroke may leave the content.
    EXPECT_EQ(std::get<Annotation::Freehand>(pasted.kind).points.back().x, 0.99 + 0.05);

    editor.performUndo();
    EXPECT_EQ(editor.project->annotations, std::vector { line });
    EXPECT_EQ(editor.annotations().selectedAnnotationId().get(), line.id);
    editor.performRedo();
    EXPECT_EQ(editor.project->annotations, (std::vector { line, pasted }));
    EXPECT_EQ(editor.annotations().selectedAnnotationId().get(), pasted.id);
    EXPECT_EQ(editor.annotations().editSnapshot(), pasted);
    EXPECT_EQ(result, CanvasPasteResult::annotation(pasted.id));
}

TEST(EditorAnnotationsClipboard, DuplicateOnAScreenshotLeavesTheClipboardAlone)
{
    const Annotation first = badge(1, { 0.2, 0.2 });
    const Annotation second = badge(2, { 0.6, 0.6 });
    ClipboardEditor clipboard(MediaKind::screenshot, { first, second });
    auto& editor = *clipboard.editor;
    editor.annotations().duplicateSelectedCanvasAnnotation(offset);
    EXPECT_FALSE(editor.undoManager().canUndo());

    editor.annotations().selectAnnotation(first.id, std::nullopt);
    editor.annotations().copySelectedAnnotation();
    editor.annotations().selectAnnotation(second.id, std::nullopt);
    editor.annotations().duplicateSelectedCanvasAnnotation(offset);
    ASSERT_EQ(editor.project->annotations.size(), 3u);
    EXPECT_EQ(std::get<Annotation::Number>(clipboard.last().kind).value, 2);
    EXPECT_EQ(editor.annotations().selectedAnnotationId().get(), clipboard.last().id);
    EXPECT_EQ(editor.undoManager().undoActionName(), "Duplicate");
    EXPECT_EQ(clipboard.copied(), first);

    editor.annotations().pasteCopiedCanvasItem(offset);
    EXPECT_EQ(std::get<Annotation::Number>(clipboard.last().kind).value, 1);
}

TEST(EditorAnnotationsClipboard, AMosaicAnnotationPastesAsANormalisedRegionOnAScreenshot)
{
    const Annotation mosaic = annotationOf(Annotation::Mosaic { { 0.7, 0.6 }, { 0.3, 0.2 } });
    ClipboardEditor clipboard(MediaKind::screenshot, { mosaic });
    auto& editor = *clipboard.editor;
    editor.annotations().selectAnnotation(mosaic.id, std::nullopt);
    editor.annotations().copySelectedAnnotation();

    const auto result = editor.annotations().pasteCopiedCanvasItem({ 0, 0 });
    EXPECT_EQ(result, CanvasPasteResult::mosaicRegion(0));
    ASSERT_EQ(editor.annotations().mosaicRegions()->size(), 1u);
    expectRegion(editor.annotations().mosaicRegions()->front(), { 0.3, 0.2, 0.4, 0.4 });
    expectRegion(*clipboard.copiedRegion(), { 0.3, 0.2, 0.4, 0.4 });
    EXPECT_EQ(editor.project->annotations, std::vector { mosaic });
}

TEST(EditorAnnotationsClipboard, APasteOnAVideoGetsATimeAtThePlayheadWithTheSourcesEntrance)
{
    ClipboardEditor clipboard(MediaKind::video);
    auto& editor = *clipboard.editor;
    editor.annotations().defaultVideoAnnotationEntrance().set(VideoAnnotationTiming::Entrance::automatic);
    editor.playback().currentTime().set(2);
    const auto& clips = editor.project->clips;
    auto timed = annotationOf(Annotation::Arrow { { 0.1, 0.1 }, { 0.3, 0.3 } });
    timed.videoTiming = VideoAnnotationTiming::fromDisplayRange({ 8, 9 }, clips, VideoAnnotationTiming::Entrance::fade);
    const auto untimed = annotationOf(Annotation::Rectangle { { 0.1, 0.1 }, { 0.3, 0.3 } });
    const auto mosaic = annotationOf(Annotation::Mosaic { { 0.1, 0.1 }, { 0.3, 0.3 } });

    struct Case {
        const char* name;
        Annotation source;
        VideoAnnotationTiming::Entrance entrance;
        VideoAnnotationTiming::DisplayRange range;
    };
    const std::vector<Case> cases {
        { "a timed source", timed, VideoAnnotationTiming::Entrance::fade, { 2, 5 } },
        { "an untimed source", untimed, VideoAnnotationTiming::Entrance::automatic, { 2, 5 } },
        { "a mosaic", mosaic, VideoAnnotationTiming::Entrance::none, { 2, 12.5 } },
    };
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        editor.annotations().setCopiedCanvasItem(CanvasClipboardItem::annotation(testCase.source));
        const auto result = editor.annotations().pasteCopiedCanvasItem(offset);
        ASSERT_TRUE(result.has_value());
        const Annotation& pasted = clipboard.last();
        ASSERT_TRUE(pasted.videoTiming.has_value());
        EXPECT_EQ(pasted.videoTiming->entrance, testCase.entrance);
        EXPECT_EQ(pasted.videoTiming->displayRange(clips), testCase.range);
        EXPECT_EQ(editor.annotations().selectedAnnotationId().get(), pasted.id);
        EXPECT_EQ(editor.undoManager().undoActionName(), "Paste Annotation");
    }

    // A copied region becomes a mosaic annotation, and the next paste pastes that annotation.
    editor.annotations().mosaicRegions().set({ Rect { 0.2, 0.2, 0.3, 0.1 } });
    editor.annotations().copyMosaicRegion(0);
    editor.annotations().pasteCopiedCanvasItem(offset);
    const auto& converted = std::get<Annotation::Mosaic>(clipboard.last().kind);
    EXPECT_DOUBLE_EQ(converted.start.x, 0.22);
    EXPECT_DOUBLE_EQ(converted.end.x, 0.52);
    EXPECT_DOUBLE_EQ(converted.end.y, 0.32);
    EXPECT_EQ(clipboard.last().color, *editor.toolDefaults().arrowColor());
    EXPECT_EQ(editor.undoManager().undoActionName(), "Paste Mosaic");
    EXPECT_EQ(clipboard.copied(), clipboard.last());
    EXPECT_EQ(editor.annotations().mosaicRegions()->size(), 1u);
}

TEST(EditorAnnotationsClipboard, APasteThatCannotBeStoredOrPlacedChangesNothing)
{
    struct Case {
        const char* name;
        MediaKind mediaKind;
        bool hasClips;
        Annotation source;
        bool duringTimingEdit;
    };
    const Annotation arrow = annotationOf(Annotation::Arrow { { 0.1, 0.1 }, { 0.3, 0.3 } });
    Annotation infiniteLoupe = annotationOf(Annotation::Loupe { { 0.1, 0.1 }, { 0.3, 0.3 }, infinity });
    const std::vector<Case> cases {
        { "during a timing drag", MediaKind::video, true, arrow, true },
        { "a video with no duration", MediaKind::video, false, arrow, false },
        { "an infinite magnification", MediaKind::screenshot, true, infiniteLoupe, false },
    };
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        EditorSurroundings surroundings;
        const auto editor = surroundings.open(annotatedProject(*surroundings.preferences.defaults, testCase.mediaKind, {}, testCase.hasClips));
        editor->annotations().setCopiedCanvasItem(CanvasClipboardItem::annotation(testCase.source));
        if (testCase.duringTimingEdit)
            editor->annotations().setActiveVideoAnnotationTimingEditID(Uuid::random());
        EXPECT_FALSE(editor->annotations().pasteCopiedCanvasItem(offset).has_value());
        editor->annotations().duplicateSelectedCanvasAnnotation(offset);
        EXPECT_TRUE(editor->project->annotations.empty());
        EXPECT_FALSE(editor->undoManager().canUndo());
        ASSERT_TRUE(editor->annotations().copiedCanvasItem().has_value());
        EXPECT_EQ(std::get<CanvasClipboardItem::CopiedAnnotation>(editor->annotations().copiedCanvasItem()->value).annotation, testCase.source);
    }
}

TEST(EditorAnnotationsClipboard, DuplicateOnAVideoPlacesTheCopyInTimeBesideItsSource)
{
    ClipboardEditor clipboard(MediaKind::video);
    auto& editor = *clipboard.editor;
    const auto& clips = editor.project->clips;
    auto timed = annotationOf(Annotation::Arrow { { 0.1, 0.1 }, { 0.3, 0.3 } });
    timed.videoTiming = VideoAnnotationTiming::fromDisplayRange({ 2, 4 }, clips, VideoAnnotationTiming::Entrance::fade);
    editor.updateProject([&](Project& project) { project.annotations = { timed }; });
    editor.playback().currentTime().set(3);
    editor.annotations().selectAnnotation(timed.id, std::nullopt);

    editor.annotations().duplicateSelectedCanvasAnnotation(offset);
    ASSERT_EQ(editor.project->annotations.size(), 2u);
    const Annotation& copy = clipboard.last();
    EXPECT_EQ(copy.kind, timed.kind);
    EXPECT_EQ(copy.videoTiming->displayRange(clips), (VideoAnnotationTiming::DisplayRange { 4, 6 }));
    EXPECT_EQ(copy.videoTiming->entrance, VideoAnnotationTiming::Entrance::fade);
    EXPECT_EQ(editor.annotations().selectedAnnotationId().get(), copy.id);
    EXPECT_DOUBLE_EQ(*editor.playback().currentTime(), 4.005);
    EXPECT_EQ(editor.undoManager().undoActionName(), "Duplicate Annotation");
    EXPECT_FALSE(editor.annotations().copiedCanvasItem().has_value());

    editor.performUndo();
    EXPECT_EQ(editor.project->annotations, std::vector { timed });
    EXPECT_EQ(editor.annotations().selectedAnnotationId().get(), timed.id);
}

TEST(EditorAnnotationsClipboard, DuplicatingAChipOnAVideoKeepsItsCopiesTogetherInOneChip)
{
    ClipboardEditor clipboard(MediaKind::video);
    auto& editor = *clipboard.editor;
    const auto& clips = editor.project->clips;
    const auto timing = VideoAnnotationTiming::fromDisplayRange({ 10, 12 }, clips, VideoAnnotationTiming::Entrance::none);
    auto arrow = annotationOf(Annotation::Arrow { { 0.1, 0.1 }, { 0.3, 0.3 } });
    auto box = annotationOf(Annotation::Rectangle { { 0.4, 0.4 }, { 0.6, 0.6 } });
    arrow.videoTiming = timing;
    box.videoTiming = timing;
    editor.updateProject([&](Project& project) { project.annotations = { arrow, box }; });
    editor.playback().currentTime().set(11);
    editor.annotations().selectedVideoAnnotationChipMemberIDs().set({ arrow.id, box.id });

    editor.annotations().duplicateSelectedCanvasAnnotation(offset);
    ASSERT_EQ(editor.project->annotations.size(), 4u);
    const auto& copies = editor.project->annotations;
    // No room after the source before the end of the timeline: the copies go right before it.
    EXPECT_EQ(copies[2].videoTiming->displayRange(clips), (VideoAnnotationTiming::DisplayRange { 8, 10 }));
    EXPECT_EQ(copies[2].videoTiming, copies[3].videoTiming);
    EXPECT_EQ(copies[3].kind, box.kind);
    EXPECT_FALSE(editor.annotations().selectedAnnotationId()->has_value());
    EXPECT_EQ(*editor.annotations().selectedVideoAnnotationChipMemberIDs(), (std::unordered_set { copies[2].id, copies[3].id }));

    editor.performUndo();
    EXPECT_EQ(editor.project->annotations, (std::vector { arrow, box }));
    EXPECT_EQ(*editor.annotations().selectedVideoAnnotationChipMemberIDs(), (std::unordered_set { arrow.id, box.id }));
    editor.performRedo();
    EXPECT_EQ(editor.project->annotations.size(), 4u);
    EXPECT_EQ(*editor.annotations().selectedVideoAnnotationChipMemberIDs(), (std::unordered_set { copies[2].id, copies[3].id }));
}

}
