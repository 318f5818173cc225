#include "app/automation/tests/AutomationEditRefusal.h"
#include "app/editor/annotations/EditorAnnotations.h"

#include "app/editor/core/EditorPendingEditError.h"
#include "app/editor/tools/AnnotationToolDefaults.h"
#include "platform/text/UnicodeCaseMapping.h"

#include <gtest/gtest.h>

#include <limits>

namespace kestrovane::appStateAutomationVideoAnnotationsTests {

using namespace kestrovane;
using namespace kestrovane::test;

namespace {

using Options = AutomationEditingFixture::Options;
using Request = AutomationVideoAnnotationRequest;

const Uuid firstClip = *Uuid::fromString("C0000000-0000-4000-8000-000000000001");
const Uuid secondClip = *Uuid::fromString("C0000000-0000-4000-8000-000000000002");

// A video of 30 recorded seconds of which 0-10 and 12-20 are kept.
struct VideoEditing {
    AutomationEditingFixture fixture { Options { .keystrokes = false } };
    EditorViewModel& editor = *fixture.editor;
    AppStateAutomation& state = *fixture.state;

    VideoEditing()
    {
        auto project = *editor.project;
        project.clips = { keptClip(firstClip, 0, 10), keptClip(secondClip, 12, 20, 2) };
        editor.project.set(project);
        fixture.editors.settleSnapshotUndo();
    }
};

Request arrow(double start = 2, double end = 4)
{
    return { { .kind = "arrow", .from = AutomationPointInfo { 0.1, 0.1 }, .to = AutomationPointInfo { 0.5, 0.5 } }, start, end, std::nullopt };
}

Request mosaic(std::optional<std::string> entrance = std::nullopt)
{
    return { { .kind = "mosaic", .rect = AutomationRectInfo { 0.2, 0.2, 0.3, 0.3 } }, 1, 3, std::move(entrance) };
}

Request with(Request request, const std::function<void(Request&)>& change)
{
    change(request);
    return request;
}

const std::string entranceMessage = "entrance must be auto, fade or none; mosaic requires none";
const std::string mismatch = "geometry fields do not match annotation kind";
const std::string timingMessage =
    "video annotations require finite 0 <= start < end in available source seconds and a positive intersection with a kept clip";

}

TEST(AppStateAutomationVideoAnnotations, EntrancesAreExactNamesAndAMosaicTakesNone)
{
    struct Case {
        const char* name;
        Request request;
        std::optional<VideoAnnotationTiming::Entrance> entrance;
    };
    const std::vector<Case> cases = {
        { "absent", arrow(), VideoAnnotationTiming::Entrance::none },
        { "auto", with(arrow(), [](Request& r) { r.entrance = "auto"; }), VideoAnnotationTiming::Entrance::automatic },
        { "fade", with(arrow(), [](Request& r) { r.entrance = "fade"; }), VideoAnnotationTiming::Entrance::fade },
        { "none", with(arrow(), [](Request& r) { r.entrance = "none"; }), VideoAnnotationTiming::Entrance::none },
        { "a capital", with(arrow(), [](Request& r) { r.entrance = "Fade"; }), std::nullopt },
        { "blank-padded", with(arrow(), [](Request& r) { r.entrance = " auto"; }), std::nullopt },
        { "a mosaic without one", mosaic(), VideoAnnotationTiming::Entrance::none },
        { "a mosaic with none", mosaic("none"), VideoAnnotationTiming::Entrance::none },
        { "a mosaic that fades", mosaic("fade"), std::nullopt },
        { "a mosaic with auto", mosaic("auto"), std::nullopt },
    };
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        if (testCase.entrance)
            EXPECT_EQ(AppStateAutomation::automationVideoAnnotationEntrance(testCase.request), *testCase.entrance);
        else
            EXPECT_EQ(editFailure([&] { AppStateAutomation::automationVideoAnnotationEntrance(testCase.request); }), entranceMessage);
    }
}

TEST(AppStateAutomationVideoAnnotations, TheAnnotationCheckRefusesInItsOrder)
{
    const std::string textRule = "annotation text must have at most 512 Unicode scalars and no control characters";
    const std::string mosaicRule = "mosaic requires only a positive normalized rect";
    std::string longest;
    for (int index = 0; index < 512; ++index)
        longest += "\u00E9";
    const auto text = [](std::string content) {
        return AutomationAnnotationRequest { .kind = "text", .at = AutomationPointInfo { 0.5, 0.5 }, .text = std::move(content) };
    };
    const auto box = [](std::string kind, AutomationRectInfo rect) { return AutomationAnnotationRequest { .kind = std::move(kind), .rect = rect }; };
    const AutomationRectInfo someRect { 0.1, 0.1, 0.3, 0.2 };
    struct Case {
        const char* name;
        AutomationAnnotationRequest request;
        std::optional<std::string> refusal;
    };
    const std::vector<Case> cases = {
        { "a text of 512 scalars", text(longest), std::nullopt },
        { "a text of 513 scalars", text(longest + "e"), textRule },
        { "a text with a tab", text("a\tb"), textRule },
        { "a text with a line break", text("a\nb"), textRule },
        { "a text with a delete", text("a\x7F"), textRule },
        { "bytes that are not UTF-8", text("a\xFF"), textRule },
        { "an empty text", text(""), "\"text\" must not be empty for a text annotation" },
        { "a text without a point", { .kind = "text", .text = "hello" }, "\"text\" needs an \"at\" point, {x, y} in 0-1 image fractions" },
        { "a mosaic", box("mosaic", { 0.5, 0.5, -0.2, -0.2 }), std::nullopt },
        { "a mosaic without a rect", { .kind = "mosaic" }, mosaicRule },
        { "a mosaic of zero width", box("mosaic", { 0.1, 0.1, 0, 0.2 }), mosaicRule },
        { "a mosaic of nan height", box("mosaic", { 0.1, 0.1, 0.2, std::numeric_limits<double>::quiet_NaN() }), mosaicRule },
        { "a mosaic with a colour", with(Request { box("mosaic", someRect), 0, 1, {} }, [](Request& r) { r.annotation.color = "#FF0000"; }).annotation,
            mosaicRule },
        { "a mosaic with a width", with(Request { box("mosaic", someRect), 0, 1, {} }, [](Request& r) { r.annotation.width = 0.01; }).annotation,
            mosaicRule },
        { "a mosaic with a point", with(Request { box("mosaic", someRect), 0, 1, {} }, [](Request& r) { r.annotation.at = AutomationPointInfo { 0.1, 0.1 }; })
                                        .annotation,
            mosaicRule },
        { "a mosaic past the image", box("mosaic", { 0.5, 0.25, 0.75, 0.25 }),
            "\"rect\" is outside the image: (1.25, 0.5). Annotation coordinates are 0-1 fractions of the captured image (0,0 = top-left, "
            "1,1 = bottom-right), not pixels" },
        { "a capitalised box kind", box("Rectangle", someRect), "unsupported video annotation kind" },
        { "a blank-padded kind", box(" rectangle", someRect), "unsupported video annotation kind" },
        { "a freehand stroke", { .kind = "freehand" }, "unsupported video annotation kind" },
        { "a loupe", box("loupe", someRect), "unsupported video annotation kind" },
        { "a highlight with a colour", with(Request { box("highlight", someRect), 0, 1, {} }, [](Request& r) { r.annotation.color = "#FF0000"; })
                                             .annotation,
            "\"highlight\" has no color or width: it dims everything outside its rect" },
        { "a colour that is no colour", with(Request { box("ellipse", someRect), 0, 1, {} }, [](Request& r) { r.annotation.color = "red"; }).annotation,
            "\"color\" is not a hex color: red (expected #RRGGBB, or #RRGGBBAA to make the background translucent)" },
        { "a box by its diagonal",
            { .kind = "rectangle", .from = AutomationPointInfo { 0.1, 0.1 }, .to = AutomationPointInfo { 0.4, 0.4 } }, mismatch },
        { "a box of zero height", box("rectangle", { 0.1, 0.1, 0.3, 0 }), "rect width and height must be positive" },
        { "a box with a text", with(Request { box("rectangle", someRect), 0, 1, {} }, [](Request& r) { r.annotation.text = "x"; }).annotation, mismatch },
        { "an arrow with a rect as well",
            { .kind = "arrow", .rect = someRect, .from = AutomationPointInfo { 0.1, 0.1 }, .to = AutomationPointInfo { 0.4, 0.4 } }, mismatch },
        { "a number with a text", { .kind = "number", .at = AutomationPointInfo { 0.5, 0.5 }, .text = "7" }, mismatch },
        { "a text with a rect", with(Request { text("hello"), 0, 1, {} }, [&](Request& r) { r.annotation.rect = someRect; }).annotation, mismatch },
        { "a line of one point", { .kind = "line", .from = AutomationPointInfo { 0.2, 0.2 }, .to = AutomationPointInfo { 0.2, 0.2 } },
            "\"from\" and \"to\" are the same point" },
        { "a number", { .kind = "number", .at = AutomationPointInfo { 0.5, 0.5 } }, std::nullopt },
    };
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        EXPECT_EQ(editRefusal([&] { AppStateAutomation::automationValidateVideoAnnotation(testCase.request); }), testCase.refusal);
    }
}

TEST(AppStateAutomationVideoAnnotations, RangesMustMeetAKeptClipWithinTheMedia)
{
    VideoEditing editing;
    struct Case {
        const char* name;
        double start;
        double end;
        std::optional<Uuid> anchor;
    };
    const std::vector<Case> cases = {
        { "inside the first clip", 2, 4, firstClip },
        { "from a kept clip into a cut", 8, 11, firstClip },
        { "from a cut into the second clip", 11, 13, secondClip },
        { "an empty range", 2, 2, std::nullopt },
        { "a negative start", -1, 2, std::nullopt },
        { "beyond the recording", 25, 31, std::nullopt },
        { "wholly in the cut", 10.5, 11.5, std::nullopt },
        { "wholly after the kept clips", 22, 25, std::nullopt },
        { "a start that is not finite", std::numeric_limits<double>::quiet_NaN(), 4, std::nullopt },
    };
    const auto before = editing.fixture.projectSnapshot();
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        const auto request = arrow(testCase.start, testCase.end);
        if (!testCase.anchor) {
            EXPECT_EQ(editFailure([&] { editing.state.automationAddVideoAnnotation(request, editing.editor); }), timingMessage);
            EXPECT_EQ(editing.fixture.projectSnapshot(), before);
            continue;
        }
        const auto result = editing.state.automationAddVideoAnnotation(request, editing.editor);
        const auto& added = editing.editor.project->annotations.back();
        EXPECT_EQ(added.id, result.annotationID);
        ASSERT_TRUE(added.videoTiming);
        EXPECT_EQ(added.videoTiming->clipID, *testCase.anchor);
        EXPECT_EQ(added.videoTiming->sourceStart, testCase.start);
        EXPECT_EQ(added.videoTiming->sourceEnd, testCase.end);
        ASSERT_TRUE(editing.editor.performUndo());
        EXPECT_EQ(editing.fixture.projectSnapshot(), before);
    }

    // A screenshot has no time to place an annotation in.
    AutomationEditingFixture screenshot(Options { .mediaKind = MediaKind::screenshot, .keystrokes = false });
    EXPECT_EQ(editFailure([&] { screenshot.state->automationAddVideoAnnotation(arrow(), *screenshot.editor); }), timingMessage);
}

TEST(AppStateAutomationVideoAnnotations, AnAddIsOneStepAnsweredWithTheSnapshotThatReportsIt)
{
    VideoEditing editing;
    const auto before = editing.fixture.projectSnapshot();
    const auto result = editing.state.automationAddVideoAnnotation(with(arrow(8, 16), [](Request& r) { r.entrance = "fade"; }), editing.editor);
    const auto& added = editing.editor.project->annotations.back();
    EXPECT_EQ(added.id, result.annotationID);
    EXPECT_EQ(added.videoTiming->entrance, VideoAnnotationTiming::Entrance::fade);
    // The editor's arrow defaults fill what the request left out.
    EXPECT_EQ(added.color, editing.editor.toolDefaults().defaultAnnotationColor(DrawTool::arrow));
    ASSERT_EQ(result.project.videoAnnotations.size(), 1u);
    const auto& reported = result.project.videoAnnotations[0];
    EXPECT_EQ(reported.id, result.annotationID.string());
    EXPECT_EQ(reported.anchorClipId, firstClip.string());
    EXPECT_EQ(reported.entrance, "fade");
    // Spanning the cut: once in each kept clip, the second at speed 2 taking half its source length.
    ASSERT_EQ(reported.occurrences.size(), 2u);
    EXPECT_EQ(reported.occurrences[0], (AutomationVideoAnnotationInfo::Occurrence { firstClip.string(), 8, 10, 8, 10 }));
    EXPECT_EQ(reported.occurrences[1], (AutomationVideoAnnotationInfo::Occurrence { secondClip.string(), 12, 16, 10, 12 }));
    EXPECT_EQ(AutomationProjectInfo::encode(result.project), AutomationProjectInfo::encode(editing.state.automationProjectInfo(editing.editor)));
    editing.fixture.editors.settleSnapshotUndo();
    ASSERT_TRUE(editing.editor.performUndo());
    EXPECT_EQ(editing.fixture.projectSnapshot(), before);
}

TEST(AppStateAutomationVideoAnnotations, AMosaicIsAddedInOpaqueWhiteWithoutALine)
{
    VideoEditing editing;
    const auto result = editing.state.automationAddVideoAnnotation(mosaic("none"), editing.editor);
    const auto& added = editing.editor.project->annotations.back();
    EXPECT_EQ(added.id, result.annotationID);
    EXPECT_EQ(added.kind, (Annotation::Kind { Annotation::Mosaic { { 0.2, 0.2 }, { 0.5, 0.5 } } }));
    EXPECT_EQ(added.color, (RGBAColor { 1, 1, 1, 1 }));
    EXPECT_EQ(added.lineWidth, 0);
    EXPECT_TRUE(added.textBackground);
    EXPECT_EQ(added.videoTiming->entrance, VideoAnnotationTiming::Entrance::none);
}

TEST(AppStateAutomationVideoAnnotations, NumbersAreNumberedByTheEditorUntilTheSequenceIsExhausted)
{
    VideoEditing editing;
    const Request number { { .kind = "number", .at = AutomationPointInfo { 0.5, 0.5 } }, 2, 4, std::nullopt };
    editing.state.automationAddVideoAnnotation(number, editing.editor);
    const auto* first = std::get_if<Annotation::Number>(&editing.editor.project->annotations.back().kind);
    ASSERT_TRUE(first);
    EXPECT_EQ(first->value, 1);

    auto project = *editing.editor.project;
    std::get<Annotation::Number>(project.annotations.back().kind).value = std::numeric_limits<std::int64_t>::max();
    editing.editor.project.set(project);
    const auto before = editing.fixture.projectSnapshot();
    EXPECT_EQ(editFailure([&] { editing.state.automationAddVideoAnnotation(number, editing.editor); }), "annotation number sequence is exhausted");
    EXPECT_EQ(editing.fixture.projectSnapshot(), before);
}

TEST(AppStateAutomationVideoAnnotations, RemovalTakesTheExactIdOfATimedAnnotation)
{
    VideoEditing editing;
    const auto added = editing.state.automationAddVideoAnnotation(arrow(), editing.editor).annotationID;
    Annotation untimed;
    untimed.id = Uuid::random();
    untimed.kind = Annotation::Arrow { { 0.1, 0.1 }, { 0.4, 0.4 } };
    auto project = *editing.editor.project;
    project.annotations.push_back(untimed);
    editing.editor.project.set(project);
    editing.fixture.editors.settleSnapshotUndo();

    const std::string notPresent = "video annotation id is not present in this editor";
    const auto before = editing.fixture.projectSnapshot();
    struct Case {
        const char* name;
        std::string id;
        std::string refusal;
    };
    const std::vector<Case> cases = {
        { "a blank before the id", " " + added.string(), "invalid annotation id" },
        { "no UUID", "arrow", "invalid annotation id" },
        { "an untimed annotation", untimed.id.string(), notPresent },
        { "an id naming nothing", Uuid::random().string(), notPresent },
    };
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        EXPECT_EQ(editFailure([&] { editing.state.automationRemoveVideoAnnotation(testCase.id, editing.editor); }), testCase.refusal);
        EXPECT_EQ(editing.fixture.projectSnapshot(), before);
    }

    const auto removed = editing.state.automationRemoveVideoAnnotation(lowercasedEnglishPOSIX(added.string()), editing.editor);
    EXPECT_EQ(removed.annotationID, added);
    EXPECT_EQ(editing.editor.project->annotations, std::vector<Annotation> { untimed });
    EXPECT_TRUE(removed.project.videoAnnotations.empty());
    editing.fixture.editors.settleSnapshotUndo();
    ASSERT_TRUE(editing.editor.performUndo());
    EXPECT_EQ(editing.fixture.projectSnapshot(), before);
}

TEST(AppStateAutomationVideoAnnotations, AnUnfinishedEditThatWillNotCommitFailsBothCommandsUnchanged)
{
    VideoEditing editing;
    const auto added = editing.state.automationAddVideoAnnotation(arrow(), editing.editor).annotationID;
    editing.fixture.editors.settleSnapshotUndo();
    const auto before = editing.fixture.projectSnapshot();
    editing.editor.annotations().setActiveVideoAnnotationTimingEditID(Uuid::random());
    const std::vector<std::pair<const char*, std::function<void()>>> commands = {
        { "add", [&] { editing.state.automationAddVideoAnnotation(arrow(5, 6), editing.editor); } },
        { "remove", [&] { editing.state.automationRemoveVideoAnnotation(added.string(), editing.editor); } },
    };
    for (const auto& [name, command] : commands) {
        SCOPED_TRACE(name);
        EXPECT_THROW(command(), EditorPendingEditError);
        EXPECT_EQ(editing.fixture.projectSnapshot(), before);
    }
}

}
