#include "app/automation/tests/AutomationEditRefusal.h"

#include "app/model/coding/RGBAColor.h"

#include <cmath>
#include <limits>

namespace kestrovane::appStateAutomationEditArgumentsTests {

using namespace kestrovane;
using namespace kestrovane::test;

namespace {

constexpr double infinity = std::numeric_limits<double>::infinity();
const char* const spanText = "5A000000-0000-4000-8000-0000000000AB";
const char* const clipText = "C1000000-0000-4000-8000-0000000000CD";

void addSpanAndClip(Project& project)
{
    ZoomSpan span;
    span.id = *Uuid::fromString(spanText);
    span.startTime = 1;
    span.endTime = 3;
    project.zoomSpans = { span };
    project.clips.front().id = *Uuid::fromString(clipText);
}

}

TEST(AppStateAutomationEditArguments, IdentifiersAreTrimmedParsedAndLookedUpEchoingTheTextAsSent)
{
    AutomationEditingFixture fixture;
    fixture.editor->updateProject(addSpanAndClip);
    const EditorViewModel& editor = *fixture.editor;
    using Check = std::function<Uuid(std::string_view)>;
    const Check uuid = [](std::string_view text) { return AppStateAutomation::automationUUID(text, "project id"); };
    const Check span = [&](std::string_view text) { return AppStateAutomation::automationZoomSpanID(text, editor); };
    const Check clip = [&](std::string_view text) { return AppStateAutomation::automationClipID(text, editor); };
    struct Case {
        const char* name;
        Check check;
        std::string text;
        std::optional<std::string> id;
        std::optional<std::string> failure;
    };
    const Case cases[] = {
        { "blanks and a line break around", uuid, "  \t5E55A000-0000-4000-8000-00000000000A\n", "5E55A000-0000-4000-8000-00000000000A", {} },
        { "Unicode blanks around", uuid, "\u00A05E55A000-0000-4000-8000-00000000000A\u2028", "5E55A000-0000-4000-8000-00000000000A", {} },
        { "lower-case digits", uuid, "5e55a000-0000-4000-8000-00000000000a", "5E55A000-0000-4000-8000-00000000000A", {} },
        { "braces", uuid, "{5E55A000-0000-4000-8000-00000000000A}", {}, "project id is not a UUID: {5E55A000-0000-4000-8000-00000000000A}" },
        { "no hyphens", uuid, "5E55A000000040008000000000000A0A", {}, "project id is not a UUID: 5E55A000000040008000000000000A0A" },
        { "empty", uuid, "", {}, "project id is not a UUID: " },
        { "a word, blanks kept", span, " zoom-1 ", {}, "zoom span id is not a UUID:  zoom-1 " },
        { "a span of the project", span, std::string(" ") + "5a000000-0000-4000-8000-0000000000ab\n", spanText, {} },
        { "a span the project lacks", span, " 5E55A000-0000-4000-8000-00000000000A", {}, "unknown zoom span id:  5E55A000-0000-4000-8000-00000000000A" },
        { "a clip id given as a span", span, clipText, {}, std::string("unknown zoom span id: ") + clipText },
        { "a clip of the project", clip, clipText, clipText, {} },
        { "a clip word", clip, "clip-1", {}, "clip id is not a UUID: clip-1" },
        { "a clip the project lacks", clip, spanText, {}, std::string("unknown clip id: ") + spanText },
    };
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        std::optional<Uuid> parsed;
        EXPECT_EQ(editRefusal([&] { parsed = testCase.check(testCase.text); }), testCase.failure);
        EXPECT_EQ(parsed, testCase.id ? Uuid::fromString(*testCase.id) : std::nullopt);
    }
}

TEST(AppStateAutomationEditArguments, NumberChecksPassValuesUnchangedAndWriteRefusedOnesInShortestForm)
{
    using Check = double (*)(double, std::string_view);
    const Check seconds = &AppStateAutomation::automationSeconds;
    const Check positive = &AppStateAutomation::automationPositiveSeconds;
    const Check look = &AppStateAutomation::automationLookNumber;
    struct Case {
        const char* name;
        Check check;
        double value;
        std::optional<std::string> failure;
    };
    const Case cases[] = {
        { "seconds: a fraction", seconds, 2.25, {} },
        { "seconds: zero", seconds, 0.0, {} },
        { "seconds: negative zero", seconds, -0.0, {} },
        { "seconds: negative", seconds, -0.5, "\"start\" must not be negative: -0.5" },
        { "seconds: a whole negative", seconds, -5, "\"start\" must not be negative: -5.0" },
        { "seconds: infinity", seconds, infinity, "\"start\" is not a finite number: inf" },
        { "seconds: minus infinity", seconds, -infinity, "\"start\" is not a finite number: -inf" },
        { "seconds: nan", seconds, std::nan(""), "\"start\" is not a finite number: nan" },
        { "positive: a huge value", positive, 1e300, {} },
        { "positive: the smallest value", positive, std::numeric_limits<double>::denorm_min(), {} },
        { "positive: zero", positive, 0.0, "\"start\" must be greater than zero: 0.0" },
        { "positive: negative zero", positive, -0.0, "\"start\" must be greater than zero: -0.0" },
        { "positive: negative", positive, -2, "\"start\" must not be negative: -2.0" },
        { "positive: nan", positive, std::nan(""), "\"start\" is not a finite number: nan" },
        { "look: negative passes", look, -40, {} },
        { "look: huge passes", look, 1e300, {} },
        { "look: infinity", look, infinity, "\"start\" is not a finite number: inf" },
    };
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        double passed = std::nan("");
        EXPECT_EQ(editRefusal([&] { passed = testCase.check(testCase.value, "start"); }), testCase.failure);
        if (!testCase.failure) {
            EXPECT_EQ(passed, testCase.value);
            EXPECT_EQ(std::signbit(passed), std::signbit(testCase.value));
        }
    }
    EXPECT_EQ(editRefusal([&] { AppStateAutomation::automationPositiveSeconds(0, "duration"); }),
        "\"duration\" must be greater than zero: 0.0");
}

TEST(AppStateAutomationEditArguments, HexColorTextsReadSixDigitsAndAnOptionalStrictAlphaByte)
{
    const RGBAColor dodgerBlue { 0x1E / 255.0, 0x90 / 255.0, 0xFF / 255.0, 1 };
    const auto notAColor = [](const std::string& text) {
        return "\"color\" is not a hex color: " + text + " (expected #RRGGBB, or #RRGGBBAA to make the background translucent)";
    };
    const auto badAlpha = [](const std::string& text) {
        return "\"color\" has a bad alpha byte: " + text + " (the last two digits of #RRGGBBAA must be hex)";
    };
    const auto withAlpha = [&](double alpha) {
        RGBAColor color = dodgerBlue;
        color.a = alpha;
        return color;
    };
    struct Case {
        std::string text;
        std::optional<RGBAColor> color;
        std::optional<std::string> failure;
    };
    const Case cases[] = {
        { "#1E90FF", dodgerBlue, {} },
        { "1e90ff", dodgerBlue, {} },
        { "#1E90FF\n", dodgerBlue, {} },
        { " \u3000#1e90Ff ", dodgerBlue, {} },
        { "#1E90FF80", withAlpha(128 / 255.0), {} },
        { "1E90FF00", withAlpha(0), {} },
        { "#1E90FFff", withAlpha(1), {} },
        { "#1E90FFZZ", {}, badAlpha("#1E90FFZZ") },
        { "#1E90FF+8", {}, badAlpha("#1E90FF+8") },
        { "#1E90FF-1", {}, badAlpha("#1E90FF-1") },
        { "#1E90FF 8", {}, badAlpha("#1E90FF 8") },
        { "#1E90FF\u00E9\u00E9", {}, badAlpha("#1E90FF\u00E9\u00E9") },
        { "#1E90F", {}, notAColor("#1E90F") },
        { "#12345", {}, notAColor("#12345") },
        { "#1E90FFA", {}, notAColor("#1E90FFA") },
        { "#1E90FF801", {}, notAColor("#1E90FF801") },
        { "#GE90FF80", {}, notAColor("#GE90FF80") },
        { "#1E90F\u00E980", {}, notAColor("#1E90F\u00E980") },
        { " red ", {}, notAColor(" red ") },
        { "", {}, notAColor("") },
    };
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.text);
        std::optional<RGBAColor> color;
        EXPECT_EQ(editRefusal([&] { color = AppStateAutomation::automationHexColor(testCase.text); }), testCase.failure);
        EXPECT_EQ(color, testCase.color);
    }
}

TEST(AppStateAutomationEditArguments, HexStringsWriteBackWhatTheColourTextsRead)
{
    for (const char* text : { "#1E90FF", "#1E90FF80", "#00000001", "#ABCDEF00", "#FFFFFFFE" }) {
        SCOPED_TRACE(text);
        EXPECT_EQ(AppStateAutomation::automationHexString(AppStateAutomation::automationHexColor(text)), text);
    }
    // Half a step of the alpha byte rounds away from zero; less than half rounds down.
    EXPECT_EQ(AppStateAutomation::automationHexString({ 0, 0, 0, 0.5 / 255 }), "#00000001");
    EXPECT_EQ(AppStateAutomation::automationHexString({ 0, 0, 0, 0.49 / 255 }), "#00000000");
    EXPECT_EQ(AppStateAutomation::automationHexString({ 0, 0, 0, 1.5 }), "#000000");
}

TEST(AppStateAutomationEditArguments, OnlyAVideoEditorMayBeEditedOnTheTimeline)
{
    struct Case {
        const char* name;
        std::optional<MediaKind> mediaKind; // none: no editor is open
        std::optional<AutomationCommandError::Kind> error;
        std::string message;
    };
    const Case cases[] = {
        { "video", MediaKind::video, {}, "" },
        { "screenshot", MediaKind::screenshot, AutomationCommandError::Kind::editFailed,
            "the open editor is a screenshot project; editing needs a video project" },
        { "no editor", std::nullopt, AutomationCommandError::Kind::noEditor, "no editor is open" },
    };
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        AutomationEditingFixture fixture({ .mediaKind = testCase.mediaKind.value_or(MediaKind::video) });
        if (!testCase.mediaKind)
            fixture.surroundings.editorWindows.frontmost = nullptr;
        const auto undoName = fixture.editor->undoActionName();
        int calls = 0;
        EditorViewModel* editor = nullptr;
        std::optional<AutomationCommandError::Kind> error;
        std::string message;
        fixture.state->automationEditableViewModel([&](AutomationHandlerResult<EditorViewModel*> result) {
            ++calls;
            try {
                editor = result.take();
            } catch (const AutomationCommandError& failure) {
                error = failure.kind();
                message = failure.description();
            }
        });
        for (int step = 0; step < 100 && fixture.surroundings.executor.nextDeadline(); ++step) {
            fixture.surroundings.clock.advance(0.05);
            fixture.surroundings.executor.runUntilIdle();
        }
        EXPECT_EQ(calls, 1);
        EXPECT_EQ(error, testCase.error);
        EXPECT_EQ(message, testCase.message);
        EXPECT_EQ(editor, testCase.error ? nullptr : fixture.editor.get());
        EXPECT_EQ(fixture.editor->undoActionName(), undoName);
    }
}

}
