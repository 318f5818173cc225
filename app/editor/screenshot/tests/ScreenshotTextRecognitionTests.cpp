#include "app/editor/screenshot/tests/TextRecognitionTestSupport.h"
#include "app/editor/saving/EditorSaving.h"

#include "app/model/project/AppPreferences.h"
#include "platform/defaults/UserDefaults.h"
#include "app/editor/export/EditorExports.h"

#include <functional>
#include <gtest/gtest.h>
#include <stdexcept>
#include <string>
#include <vector>

using namespace kestrovane;
using namespace kestrovane::test;

namespace kestrovane::screenshotTextRecognitionTests {

using Hint = TextRecognitionAvailabilityHint;

// Boxes in binary fractions, so that turning them over is exact.
std::vector<RecognizedScreenshotLine> twoLines()
{
    return {
        { "Top", { 0.125, 0.5, 0.5, 0.25 }, { { "To", { 0.125, 0.5, 0.25, 0.25 } }, { "p", { 0.375, 0.5, 0.25, 0.25 } } } },
        { "Low", { 0.125, 0.125, 0.5, 0.25 }, { { "Low", { 0.125, 0.125, 0.5, 0.25 } } } },
    };
}

ScreenshotTextRecognizing::Result failure()
{
    return std::make_exception_ptr(std::runtime_error("the service stopped"));
}

void answer(ScriptedTextRecognizer::Request& request, ScreenshotTextRecognizing::Result result)
{
    request.completion(std::move(result));
}

void selectSomething(EditorViewModel& editor)
{
    editor.screenshot().textRecognition().recognizedTextSelectionRange().set(RecognizedTextSelectionRange { { 0, 0 }, { 0, 1 } });
    editor.screenshot().textRecognition().recognizedTextSelectedFragmentIDs().set({ Uuid::random() });
}

void switchPreference(TextRecognitionSurroundings& surroundings, bool on)
{
    surroundings.preferences.defaults->set(AppPreferences::screenshotTextRecognitionEnabledKey, on);
}

}

using namespace kestrovane::screenshotTextRecognitionTests;

TEST(EditorViewModelTextRecognition, ARunReadsTheImageWithAFiveSecondTimeOutAndKeepsTheLines)
{
    TextRecognitionSurroundings surroundings;
    auto editor = surroundings.openScreenshot();
    selectSomething(*editor);

    editor->screenshot().textRecognition().refreshRecognizedText();
    EXPECT_TRUE(*editor->screenshot().textRecognition().recognizedTextIsLoading());
    EXPECT_FALSE(*editor->screenshot().textRecognition().recognizedTextScanCompleted());
    EXPECT_FALSE(editor->screenshot().textRecognition().recognizedTextSelectionRange()->has_value());
    EXPECT_TRUE(editor->screenshot().textRecognition().recognizedTextSelectedFragmentIDs()->empty());
    EXPECT_EQ(editor->screenshot().textRecognition().textRecognitionToolbarState(), TextRecognitionToolbarState::scanning);
    ASSERT_EQ(surroundings.recognizer->requests.size(), 1u);
    EXPECT_EQ(surroundings.recognizer->requests[0].timeout, 5);
    EXPECT_EQ(surroundings.recognizer->requests[0].image, *editor->sourceImage);

    answer(surroundings.recognizer->requests[0], twoLines());
    // The answer is applied on the main loop, not on the thread that gave it.
    EXPECT_TRUE(editor->screenshot().textRecognition().recognizedTextLines()->empty());
    surroundings.executor.runUntilIdle();

    const auto& lines = *editor->screenshot().textRecognition().recognizedTextLines();
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0].text, "Top");
    EXPECT_EQ(lines[0].index, 0);
    EXPECT_EQ(lines[0].boundingBox, (Rect { 0.125, 0.25, 0.5, 0.25 }));
    EXPECT_EQ(lines[1].index, 1);
    EXPECT_EQ(lines[1].boundingBox, (Rect { 0.125, 0.625, 0.5, 0.25 }));
    EXPECT_EQ(joinedTexts(lines[0].fragments), "Top");
    EXPECT_EQ(editor->project->textRecognitionAvailabilityHint, Hint::hasText);
    EXPECT_TRUE(*editor->screenshot().textRecognition().recognizedTextScanCompleted());
    EXPECT_FALSE(*editor->screenshot().textRecognition().recognizedTextIsLoading());
    EXPECT_EQ(editor->screenshot().textRecognition().textRecognitionToolbarState(), TextRecognitionToolbarState::ready);
    EXPECT_FALSE(*editor->saving().needsSave());
}

TEST(EditorViewModelTextRecognition, TheAnswerDecidesTheHint)
{
    struct Case {
        const char* name;
        // Whether an earlier run of the same image found text.
        bool earlierRunFoundText;
        std::function<ScreenshotTextRecognizing::Result()> result;
        Hint hint;
        TextRecognitionToolbarState state;
        // A failure also drops a selection made while the run was in flight; an answer leaves it.
        bool clearsSelection;
    };
    const Case cases[] = {
        { "no lines", false, [] { return std::vector<RecognizedScreenshotLine> {}; }, Hint::noText, TextRecognitionToolbarState::noText,
            false },
        { "a failure", false, failure, Hint::unavailable, TextRecognitionToolbarState::unavailable, true },
        { "a failure after a run that found text", true, failure, Hint::hasText, TextRecognitionToolbarState::ready, true },
        { "no lines after a run that found text", true, [] { return std::vector<RecognizedScreenshotLine> {}; }, Hint::noText,
            TextRecognitionToolbarState::noText, false },
    };
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        TextRecognitionSurroundings surroundings;
        auto editor = surroundings.openScreenshot();
        auto& requests = surroundings.recognizer->requests;
        if (testCase.earlierRunFoundText) {
            editor->screenshot().textRecognition().refreshRecognizedText();
            answer(requests.back(), twoLines());
            surroundings.executor.runUntilIdle();
        }
        editor->screenshot().textRecognition().refreshRecognizedText();
        selectSomething(*editor);
        answer(requests.back(), testCase.result());
        surroundings.executor.runUntilIdle();

        EXPECT_TRUE(editor->screenshot().textRecognition().recognizedTextLines()->empty());
        EXPECT_EQ(editor->screenshot().textRecognition().recognizedTextSelectionRange()->has_value(), !testCase.clearsSelection);
        EXPECT_EQ(editor->screenshot().textRecognition().recognizedTextSelectedFragmentIDs()->empty(), testCase.clearsSelection);
        EXPECT_TRUE(*editor->screenshot().textRecognition().recognizedTextScanCompleted());
        EXPECT_FALSE(*editor->screenshot().textRecognition().recognizedTextIsLoading());
        EXPECT_EQ(editor->project->textRecognitionAvailabilityHint, testCase.hint);
        EXPECT_EQ(editor->screenshot().textRecognition().textRecognitionToolbarState(), testCase.state);
        EXPECT_FALSE(*editor->saving().needsSave());
    }
}

TEST(EditorViewModelTextRecognition, ANewRunStopsTheOneItReplacesAndIgnoresItsAnswer)
{
    const std::function<ScreenshotTextRecognizing::Result()> lateAnswers[] = { twoLines, failure };
    for (const auto& lateAnswer : lateAnswers) {
        TextRecognitionSurroundings surroundings;
        auto editor = surroundings.openScreenshot();
        auto& requests = surroundings.recognizer->requests;
        editor->screenshot().textRecognition().refreshRecognizedText();
        editor->screenshot().textRecognition().refreshRecognizedText();
        ASSERT_EQ(requests.size(), 2u);
        EXPECT_TRUE(requests[0].stop.stop_requested());
        EXPECT_FALSE(requests[1].stop.stop_requested());

        answer(requests[0], lateAnswer());
        surroundings.executor.runUntilIdle();
        EXPECT_TRUE(*editor->screenshot().textRecognition().recognizedTextIsLoading());
        EXPECT_TRUE(editor->screenshot().textRecognition().recognizedTextLines()->empty());
        EXPECT_EQ(editor->project->textRecognitionAvailabilityHint, Hint::unknown);

        answer(requests[1], std::vector<RecognizedScreenshotLine> {});
        surroundings.executor.runUntilIdle();
        EXPECT_FALSE(*editor->screenshot().textRecognition().recognizedTextIsLoading());
        EXPECT_EQ(editor->project->textRecognitionAvailabilityHint, Hint::noText);
    }
}

TEST(EditorViewModelTextRecognition, ARunDoesNotKeepAClosedEditorAlive)
{
    TextRecognitionSurroundings surroundings;
    auto editor = surroundings.openScreenshot();
    editor->screenshot().textRecognition().refreshRecognizedText();
    std::weak_ptr<EditorViewModel> weakEditor = editor;
    editor.reset();
    surroundings.executor.runUntilIdle();
    EXPECT_TRUE(weakEditor.expired());
    ASSERT_EQ(surroundings.recognizer->requests.size(), 1u);
    EXPECT_TRUE(surroundings.recognizer->requests[0].stop.stop_requested());

    answer(surroundings.recognizer->requests[0], twoLines());
    surroundings.executor.runUntilIdle();
}

TEST(EditorViewModelTextRecognition, WhenRecognitionIsNotUsableARefreshRecordsThatAndStartsNothing)
{
    struct Case {
        const char* name;
        std::function<void(TextRecognitionSurroundings&)> arrange;
    };
    const Case cases[] = {
        { "the preference off", [](TextRecognitionSurroundings& surroundings) { switchPreference(surroundings, false); } },
        { "the front end not usable", [](TextRecognitionSurroundings& surroundings) { surroundings.recognizer->usable = false; } },
        { "no front end", [](TextRecognitionSurroundings& surroundings) { surroundings.recognizer = nullptr; } },
    };
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        TextRecognitionSurroundings surroundings;
        auto recognizer = surroundings.recognizer;
        testCase.arrange(surroundings);
        auto editor = surroundings.openScreenshot();
        editor->screenshot().textRecognition().recognizedTextLines().set({ textLine(0, "ab", { 0.1, 0.1, 0.2, 0.02 }) });
        selectSomething(*editor);

        editor->screenshot().textRecognition().refreshRecognizedText();
        EXPECT_TRUE(recognizer->requests.empty());
        EXPECT_TRUE(editor->screenshot().textRecognition().recognizedTextLines()->empty());
        EXPECT_FALSE(editor->screenshot().textRecognition().recognizedTextSelectionRange()->has_value());
        EXPECT_TRUE(editor->screenshot().textRecognition().recognizedTextSelectedFragmentIDs()->empty());
        EXPECT_FALSE(*editor->screenshot().textRecognition().recognizedTextIsLoading());
        EXPECT_TRUE(*editor->screenshot().textRecognition().recognizedTextScanCompleted());
        EXPECT_EQ(editor->project->textRecognitionAvailabilityHint, Hint::unavailable);
        EXPECT_EQ(textRecognitionToolbarTitle(editor->screenshot().textRecognition().textRecognitionToolbarState()), "Couldn’t read text");
        EXPECT_FALSE(*editor->saving().needsSave());
    }
}

TEST(EditorViewModelTextRecognition, WithoutAnImageARefreshChangesNothing)
{
    TextRecognitionSurroundings surroundings;
    auto editor = surroundings.openScreenshot(false);
    editor->screenshot().textRecognition().refreshRecognizedText();
    EXPECT_TRUE(surroundings.recognizer->requests.empty());
    EXPECT_FALSE(*editor->screenshot().textRecognition().recognizedTextIsLoading());
    EXPECT_FALSE(*editor->screenshot().textRecognition().recognizedTextScanCompleted());
    EXPECT_EQ(editor->project->textRecognitionAvailabilityHint, Hint::unknown);
}

TEST(EditorViewModelTextRecognition, AChangedImageForgetsTheTextAndLeavesTheTextTool)
{
    struct Case {
        const char* name;
        std::optional<DrawTool> tool;
        std::optional<DrawTool> toolAfterwards;
    };
    const Case cases[] = {
        { "the text tool", DrawTool::ocrText, std::nullopt },
        { "another tool", DrawTool::arrow, DrawTool::arrow },
    };
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        TextRecognitionSurroundings surroundings;
        auto editor = surroundings.openScreenshot();
        auto& requests = surroundings.recognizer->requests;
        editor->screenshot().textRecognition().refreshRecognizedText();
        answer(requests.back(), twoLines());
        surroundings.executor.runUntilIdle();
        editor->screenshot().textRecognition().refreshRecognizedText();
        selectSomething(*editor);
        editor->activeDrawTool.set(testCase.tool);

        // As a crop or a rotation does once it replaced the image.
        editor->screenshot().textRecognition().handleSourceImageChangeForTextRecognition();
        EXPECT_TRUE(requests.back().stop.stop_requested());
        EXPECT_TRUE(editor->screenshot().textRecognition().recognizedTextLines()->empty());
        EXPECT_FALSE(editor->screenshot().textRecognition().recognizedTextSelectionRange()->has_value());
        EXPECT_TRUE(editor->screenshot().textRecognition().recognizedTextSelectedFragmentIDs()->empty());
        EXPECT_FALSE(*editor->screenshot().textRecognition().recognizedTextIsLoading());
        EXPECT_FALSE(*editor->screenshot().textRecognition().recognizedTextScanCompleted());
        EXPECT_EQ(editor->project->textRecognitionAvailabilityHint, Hint::unknown);
        EXPECT_EQ(*editor->activeDrawTool, testCase.toolAfterwards);

        answer(requests.back(), twoLines());
        surroundings.executor.runUntilIdle();
        EXPECT_TRUE(editor->screenshot().textRecognition().recognizedTextLines()->empty());
        EXPECT_EQ(requests.size(), 2u);
    }
}

TEST(EditorViewModelTextRecognition, TheHintNeverMakesTheEditorDirty)
{
    TextRecognitionSurroundings surroundings;
    auto editor = surroundings.openScreenshot();
    int projectChanges = 0;
    auto connection = editor->project.changes().connect([&](const Project&) { ++projectChanges; });

    editor->screenshot().textRecognition().setTextRecognitionAvailabilityHint(Hint::noText);
    EXPECT_EQ(editor->project->textRecognitionAvailabilityHint, Hint::noText);
    EXPECT_EQ(projectChanges, 1);
    EXPECT_FALSE(*editor->saving().needsSave());
    EXPECT_FALSE(editor->saving().isDirtyTrackingSuppressed());

    editor->screenshot().textRecognition().setTextRecognitionAvailabilityHint(Hint::noText);
    EXPECT_EQ(projectChanges, 1);

    // Tracking is on: an edit of the user's still counts.
    editor->exports().exportFilename().set("Receipt");
    EXPECT_TRUE(*editor->saving().needsSave());
}

TEST(EditorViewModelTextRecognition, TheHintLeavesSuppressedTrackingSuppressed)
{
    TextRecognitionSurroundings surroundings;
    auto editor = surroundings.openScreenshot();
    editor->saving().setDirtyTrackingSuppressed(true);
    editor->screenshot().textRecognition().setTextRecognitionAvailabilityHint(Hint::hasText);
    EXPECT_TRUE(editor->saving().isDirtyTrackingSuppressed());
    EXPECT_FALSE(*editor->saving().needsSave());
}

TEST(EditorViewModelTextRecognition, TheTextToolIsOfferedForAScreenshotImageWhileThePreferenceIsOn)
{
    struct Case {
        const char* name;
        MediaKind mediaKind;
        bool withImage;
        bool preference;
        bool frontEndUsable;
        bool offered;
    };
    const Case cases[] = {
        { "a screenshot with its image", MediaKind::screenshot, true, true, true, true },
        { "while the front end is not usable", MediaKind::screenshot, true, true, false, true },
        { "with the preference off", MediaKind::screenshot, true, false, true, false },
        { "before the image is loaded", MediaKind::screenshot, false, true, true, false },
        { "a video", MediaKind::video, true, true, true, false },
    };
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        TextRecognitionSurroundings surroundings;
        switchPreference(surroundings, testCase.preference);
        surroundings.recognizer->usable = testCase.frontEndUsable;
        auto editor = surroundings.openScreenshot(testCase.withImage, testCase.mediaKind);
        EXPECT_EQ(editor->screenshot().textRecognition().shouldShowTextRecognitionTool(), testCase.offered);
    }
}

TEST(EditorViewModelTextRecognition, ReadyingTheTextToolStartsARunOnlyWhenOneIsNeeded)
{
    struct Case {
        const char* name;
        MediaKind mediaKind = MediaKind::screenshot;
        bool withImage = true;
        bool preference = true;
        bool allowsUserInitiated = true;
        std::function<void(EditorViewModel&)> arrange = [](EditorViewModel&) {};
        std::size_t requests = 0;
        Hint hint = Hint::unknown;
        std::optional<DrawTool> tool = DrawTool::ocrText;
        int preparations = 1;
    };
    const Case cases[] = {
        { .name = "a screenshot without lines", .requests = 1 },
        { .name = "a video", .mediaKind = MediaKind::video, .preparations = 0 },
        { .name = "a refusal of the front end", .allowsUserInitiated = false, .hint = Hint::unavailable },
        { .name = "the preference off", .preference = false, .hint = Hint::unavailable, .preparations = 0 },
        { .name = "lines already there",
            .arrange = [](EditorViewModel& editor) { editor.screenshot().textRecognition().recognizedTextLines().set({ textLine(0, "a", { 0.1, 0.1, 0.1, 0.1 }) }); } },
        { .name = "a run in flight", .arrange = [](EditorViewModel& editor) { editor.screenshot().textRecognition().refreshRecognizedText(); }, .requests = 1 },
        { .name = "no image yet", .withImage = false, .tool = std::nullopt },
    };
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        TextRecognitionSurroundings surroundings;
        switchPreference(surroundings, testCase.preference);
        surroundings.recognizer->allowsUserInitiatedRecognition = testCase.allowsUserInitiated;
        auto editor = surroundings.openScreenshot(testCase.withImage, testCase.mediaKind);
        editor->activeDrawTool.set(DrawTool::ocrText);
        testCase.arrange(*editor);

        editor->screenshot().textRecognition().prepareTextRecognitionMode();
        EXPECT_EQ(surroundings.recognizer->requests.size(), testCase.requests);
        EXPECT_EQ(surroundings.recognizer->userInitiatedPreparations, testCase.preparations);
        EXPECT_EQ(editor->project->textRecognitionAvailabilityHint, testCase.hint);
        EXPECT_EQ(*editor->activeDrawTool, testCase.tool);
    }
}

TEST(EditorViewModelTextRecognition, TheToolBarShowsTheScanTheLinesOrTheHint)
{
    struct Case {
        const char* name;
        bool loading;
        bool lines;
        Hint hint;
        TextRecognitionToolbarState state;
        const char* title;
    };
    const Case cases[] = {
        { "scanning", true, false, Hint::unavailable, TextRecognitionToolbarState::scanning, "Select text" },
        { "lines whatever the hint", false, true, Hint::noText, TextRecognitionToolbarState::ready, "Select text" },
        { "nothing known", false, false, Hint::unknown, TextRecognitionToolbarState::ready, "Select text" },
        { "text known from before", false, false, Hint::hasText, TextRecognitionToolbarState::ready, "Select text" },
        { "no text", false, false, Hint::noText, TextRecognitionToolbarState::noText, "No text found in screenshot" },
        { "unavailable", false, false, Hint::unavailable, TextRecognitionToolbarState::unavailable, "Couldn’t read text" },
    };
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        TextRecognitionSurroundings surroundings;
        auto editor = surroundings.openScreenshot();
        editor->screenshot().textRecognition().setTextRecognitionAvailabilityHint(testCase.hint);
        editor->screenshot().textRecognition().recognizedTextIsLoading().set(testCase.loading);
        if (testCase.lines)
            editor->screenshot().textRecognition().recognizedTextLines().set({ textLine(0, "a", { 0.1, 0.1, 0.1, 0.1 }) });
        EXPECT_EQ(editor->screenshot().textRecognition().textRecognitionToolbarState(), testCase.state);
        EXPECT_EQ(textRecognitionToolbarTitle(editor->screenshot().textRecognition().textRecognitionToolbarState()), testCase.title);
    }
}
