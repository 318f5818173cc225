#include "app/automation/tests/AppStateAutomationEditingFixture.h"
#include "app/editor/annotations/EditorAnnotations.h"

#include "app/editor/screenshot/tests/TextRecognitionTestSupport.h"
#include "platform/text/UnicodeCaseMapping.h"

#include <gtest/gtest.h>

#include <QImage>
#include <limits>

namespace kestrovane::appStateAutomationScreenshotEditsTests {

using namespace kestrovane;
using namespace kestrovane::test;

namespace {

using Options = AutomationEditingFixture::Options;

// What a handler answered, and how often.
template<typename Value>
struct Answer {
    std::optional<AutomationHandlerResult<Value>> result;
    int calls = 0;

    AutomationHandlerCompletion<Value> completion()
    {
        return [this](AutomationHandlerResult<Value> answered) {
            ++calls;
            result.emplace(std::move(answered));
        };
    }
    Value value()
    {
        EXPECT_EQ(calls, 1);
        if (!result)
            throw std::runtime_error("the handler has not answered");
        return result->take();
    }
    // The edit failure's message; "noEditor" for that error.
    std::string refusal()
    {
        EXPECT_EQ(calls, 1);
        if (!result)
            return "no answer";
        try {
            result->take();
        } catch (const AutomationCommandError& error) {
            if (error.kind() == AutomationCommandError::Kind::noEditor)
                return "noEditor";
            EXPECT_EQ(error.kind(), AutomationCommandError::Kind::editFailed);
            return error.description();
        }
        return "succeeded";
    }
};

// A screenshot editor registered under its session, recognising text through the scripted front end.
struct ScreenshotEditing {
    std::shared_ptr<ScriptedTextRecognizer> recognizer = std::make_shared<ScriptedTextRecognizer>();
    AutomationEditingFixture fixture { Options { .mediaKind = MediaKind::screenshot, .keystrokes = false, .textRecognizer = recognizer } };
    EditorViewModel& editor = *fixture.editor;

    explicit ScreenshotEditing(bool withImage = true)
    {
        fixture.surroundings.editorWindows.registeredEditors[editor.editorSessionID] = fixture.editor;
        if (withImage)
            showImage();
    }

    void showImage() { editor.sourceImage.set(std::make_shared<const QImage>(8, 6, QImage::Format_ARGB32)); }
    void closeWindow() { fixture.surroundings.editorWindows.registeredEditors.erase(editor.editorSessionID); }
    // The state's next polls, one 50 ms step each.
    void step(int count = 1)
    {
        for (int index = 0; index < count; ++index) {
            fixture.surroundings.clock.advance(0.05);
            fixture.surroundings.executor.runUntilIdle();
        }
    }
    // The front end's answer to the latest request, delivered on the editor's main thread.
    void recognize(std::vector<RecognizedScreenshotLine> lines)
    {
        ASSERT_FALSE(recognizer->requests.empty());
        recognizer->requests.back().completion(std::move(lines));
        fixture.editors.executor.runUntilIdle();
    }
    void failRecognition()
    {
        ASSERT_FALSE(recognizer->requests.empty());
        recognizer->requests.back().completion(std::make_exception_ptr(std::runtime_error("service crashed")));
        fixture.editors.executor.runUntilIdle();
    }

    Answer<AutomationRecognizedTextResult> recognizedText()
    {
        Answer<AutomationRecognizedTextResult> answer;
        fixture.state->automationRecognizedText(answer.completion());
        fixture.surroundings.executor.runUntilIdle();
        return answer;
    }

    // Runs a project edit to its answer.
    std::string edit(const std::function<void(AutomationHandlerCompletion<AutomationProjectInfo>)>& call)
    {
        Answer<AutomationProjectInfo> answer;
        call(answer.completion());
        fixture.runWaits();
        return answer.refusal();
    }
};

// Boxes as the front end gives them: fractions of the image, origin bottom-left.
RecognizedScreenshotLine line(std::string text, Rect box)
{
    return { std::move(text), box, {} };
}

const std::string unavailable = "text recognition is unavailable: it is off in Settings, or the recognizer could not start on this computer";

}

TEST(AppStateAutomationScreenshotEdits, AVideoProjectIsRefusedForEveryCommand)
{
    AutomationEditingFixture fixture;
    fixture.surroundings.editorWindows.registeredEditors[fixture.editor->editorSessionID] = fixture.editor;
    const std::string videoProject = "the open editor is a video project; annotations, mosaic and text recognition need a screenshot project";
    Answer<AutomationRecognizedTextResult> text;
    fixture.state->automationRecognizedText(text.completion());
    fixture.runWaits();
    EXPECT_EQ(text.refusal(), videoProject);
    Answer<AutomationProjectInfo> mosaic;
    fixture.state->automationAddMosaicRegion({ 0.1, 0.1, 0.2, 0.2 }, mosaic.completion());
    fixture.runWaits();
    EXPECT_EQ(mosaic.refusal(), videoProject);
    EXPECT_TRUE(fixture.editor->annotations().mosaicRegions()->empty());
}

TEST(AppStateAutomationScreenshotEdits, RecognizedTextJoinsTheLinesAndStandardisesTheirBoxes)
{
    ScreenshotEditing editing;
    auto answer = editing.recognizedText();
    ASSERT_EQ(editing.recognizer->requests.size(), 1u);
    EXPECT_EQ(answer.calls, 0);
    editing.recognize({ line("First", { 0.1, 0.8, 0.3, 0.1 }), line("Second", { 0.1, 0.6, 0.4, 0.1 }), line("Third", { 0.1, 0.4, 0.2, 0.1 }) });
    editing.step();
    const auto result = answer.value();
    EXPECT_EQ(result.projectID, editing.editor.editorSessionID);
    EXPECT_EQ(result.recognizedText.text, "First\nSecond\nThird");
    ASSERT_EQ(result.recognizedText.lines.size(), 3u);
    for (std::size_t index = 0; index < 3; ++index) {
        SCOPED_TRACE(index);
        const auto& held = editing.editor.screenshot().textRecognition().recognizedTextLines()->at(index);
        const auto& reported = result.recognizedText.lines[index];
        EXPECT_EQ(reported.text, held.text);
        EXPECT_EQ(reported.rect, AppStateAutomation::automationStandardizedRect(held.boundingBox));
        EXPECT_GE(reported.rect.width, 0);
        EXPECT_GE(reported.rect.height, 0);
    }
    // Coded under its field names, and read back from them.
    const auto coded = AutomationRecognizedText::encode(result.recognizedText);
    EXPECT_EQ(coded["text"], "First\nSecond\nThird");
    EXPECT_EQ(coded["lines"][1]["text"], "Second");
    EXPECT_EQ(AutomationRecognizedText::decode(coded), result.recognizedText);
}

TEST(AppStateAutomationScreenshotEdits, RecognitionStartsOnlyWhenNoScanRunsOrTheLastOneFailed)
{
    struct Case {
        const char* name;
        std::function<void(ScreenshotEditing&)> arrange;
        std::size_t requestsAfter;
        std::string text;
    };
    const std::vector<Case> cases = {
        { "a running scan is awaited, not restarted",
            [](ScreenshotEditing& editing) { editing.editor.screenshot().textRecognition().refreshRecognizedText(); }, 1, "Running" },
        { "a completed scan is reused",
            [](ScreenshotEditing& editing) {
                editing.editor.screenshot().textRecognition().refreshRecognizedText();
                editing.recognize({ line("Earlier", { 0.1, 0.1, 0.2, 0.1 }) });
            },
            1, "Earlier" },
        { "a scan that ended unavailable is retried",
            [](ScreenshotEditing& editing) {
                editing.editor.screenshot().textRecognition().refreshRecognizedText();
                editing.failRecognition();
            },
            2, "Running" },
    };
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        ScreenshotEditing editing;
        testCase.arrange(editing);
        auto answer = editing.recognizedText();
        EXPECT_EQ(editing.recognizer->requests.size(), testCase.requestsAfter);
        if (*editing.editor.screenshot().textRecognition().recognizedTextIsLoading())
            editing.recognize({ line("Running", { 0.1, 0.1, 0.2, 0.1 }) });
        editing.step();
        EXPECT_EQ(answer.value().recognizedText.text, testCase.text);
        EXPECT_EQ(editing.recognizer->requests.size(), testCase.requestsAfter);
    }
}

TEST(AppStateAutomationScreenshotEdits, AScanWithoutLinesGivesAnEmptyTextAndAFailedOneIsRefused)
{
    ScreenshotEditing empty;
    auto nothing = empty.recognizedText();
    empty.recognize({});
    empty.step();
    const auto result = nothing.value();
    EXPECT_EQ(result.recognizedText.text, "");
    EXPECT_TRUE(result.recognizedText.lines.empty());

    ScreenshotEditing failing;
    auto failed = failing.recognizedText();
    failing.failRecognition();
    failing.step();
    EXPECT_EQ(failed.refusal(), "text recognition failed on this screenshot");
}

TEST(AppStateAutomationScreenshotEdits, TheRecognitionGateRefusesWithoutStartingAScan)
{
    struct Case {
        const char* name;
        std::function<void(ScreenshotEditing&)> arrange;
    };
    const std::vector<Case> cases = {
        { "the front end cannot start",
            [](ScreenshotEditing& editing) { editing.recognizer->allowsUserInitiatedRecognition = false; } },
        { "recognition is off in the preferences",
            [](ScreenshotEditing& editing) {
                editing.fixture.editors.preferences.defaults->set(AppPreferences::screenshotTextRecognitionEnabledKey, false);
            } },
    };
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        ScreenshotEditing editing;
        testCase.arrange(editing);
        auto answer = editing.recognizedText();
        EXPECT_EQ(answer.refusal(), unavailable);
        EXPECT_TRUE(editing.recognizer->requests.empty());
    }
}

TEST(AppStateAutomationScreenshotEdits, AnImageStillLoadingIsAwaitedThenRecognised)
{
    ScreenshotEditing editing(false);
    auto answer = editing.recognizedText();
    editing.step(3);
    EXPECT_EQ(answer.calls, 0);
    EXPECT_TRUE(editing.recognizer->requests.empty());
    editing.showImage();
    editing.step();
    ASSERT_EQ(editing.recognizer->requests.size(), 1u);
    editing.recognize({ line("Loaded", { 0.1, 0.1, 0.2, 0.1 }) });
    editing.step();
    EXPECT_EQ(answer.value().recognizedText.text, "Loaded");

    // An image that never comes: the image wait gives up and the command says so.
    ScreenshotEditing never(false);
    auto refused = never.recognizedText();
    never.step(AppStateAutomation::screenshotImageMaximumPolls);
    EXPECT_EQ(refused.refusal(), "the screenshot's image is not loaded yet");
}

TEST(AppStateAutomationScreenshotEdits, AScanThatNeverCompletesTimesOutOnTheLastStepAndKeepsRunning)
{
    ScreenshotEditing editing;
    auto answer = editing.recognizedText();
    editing.step(AppStateAutomation::textRecognitionMaximumPolls - 1);
    EXPECT_EQ(answer.calls, 0);
    editing.step();
    EXPECT_EQ(answer.refusal(), "timed out waiting for text recognition");
    ASSERT_EQ(editing.recognizer->requests.size(), 1u);
    EXPECT_FALSE(editing.recognizer->requests[0].stop.stop_requested());
    EXPECT_TRUE(*editing.editor.screenshot().textRecognition().recognizedTextIsLoading());

    // The scan finishes on its own; asking again reuses it.
    editing.recognize({ line("Late", { 0.1, 0.1, 0.2, 0.1 }) });
    auto again = editing.recognizedText();
    EXPECT_EQ(again.value().recognizedText.text, "Late");
    EXPECT_EQ(editing.recognizer->requests.size(), 1u);
}

TEST(AppStateAutomationScreenshotEdits, AnEditorClosedDuringEitherWaitGivesNoEditor)
{
    ScreenshotEditing duringImage(false);
    auto imageWait = duringImage.recognizedText();
    duringImage.closeWindow();
    duringImage.showImage();
    duringImage.step();
    EXPECT_EQ(imageWait.refusal(), "noEditor");
    EXPECT_TRUE(duringImage.recognizer->requests.empty());

    ScreenshotEditing duringScan;
    auto scanWait = duringScan.recognizedText();
    duringScan.closeWindow();
    duringScan.recognize({ line("Gone", { 0.1, 0.1, 0.2, 0.1 }) });
    duringScan.step();
    EXPECT_EQ(scanWait.refusal(), "noEditor");

    ScreenshotEditing edit(false);
    Answer<AutomationProjectInfo> mosaic;
    edit.fixture.state->automationAddMosaicRegion({ 0.1, 0.1, 0.2, 0.2 }, mosaic.completion());
    edit.closeWindow();
    edit.showImage();
    edit.step();
    EXPECT_EQ(mosaic.refusal(), "noEditor");
    EXPECT_TRUE(edit.editor.annotations().mosaicRegions()->empty());
}

TEST(AppStateAutomationScreenshotEdits, EachEditIsOneUndoStepAndAddedItemsComeLast)
{
    ScreenshotEditing editing;
    auto& state = *editing.fixture.state;
    editing.editor.annotations().addMosaicRegion({ 0.5, 0.5, 0.2, 0.2 });
    Annotation existing;
    existing.id = Uuid::random();
    existing.kind = Annotation::Arrow { { 0.1, 0.1 }, { 0.4, 0.4 } };
    editing.editor.project.set([&] {
        auto project = *editing.editor.project;
        project.annotations = { existing };
        return project;
    }());
    editing.fixture.editors.settleSnapshotUndo();

    struct Case {
        const char* name;
        std::function<void(AutomationHandlerCompletion<AutomationProjectInfo>)> call;
        std::function<void(const EditorViewModel&)> check;
    };
    const std::vector<Case> cases = {
        { "add an annotation",
            [&](auto done) { state.automationAddAnnotation({ .kind = "Rectangle", .rect = AutomationRectInfo { 0.1, 0.1, 0.3, 0.2 } }, done); },
            [](const EditorViewModel& editor) {
                ASSERT_EQ(editor.project->annotations.size(), 2u);
                EXPECT_TRUE(std::holds_alternative<Annotation::Rectangle>(editor.project->annotations.back().kind));
            } },
        { "remove an annotation by a padded lower-case id",
            [&](auto done) { state.automationRemoveAnnotation("  " + lowercasedEnglishPOSIX(existing.id.string()) + "\n", done); },
            [](const EditorViewModel& editor) { EXPECT_TRUE(editor.project->annotations.empty()); } },
        { "add a mosaic region, standardised",
            [&](auto done) { state.automationAddMosaicRegion({ 0.5, 0.5, -0.25, -0.125 }, done); },
            [](const EditorViewModel& editor) {
                ASSERT_EQ(editor.annotations().mosaicRegions()->size(), 2u);
                EXPECT_EQ(editor.annotations().mosaicRegions()->back(), (Rect { 0.25, 0.375, 0.25, 0.125 }));
            } },
        { "remove a mosaic region",
            [&](auto done) { state.automationRemoveMosaicRegion(0, done); },
            [](const EditorViewModel& editor) { EXPECT_TRUE(editor.annotations().mosaicRegions()->empty()); } },
    };
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        const auto annotations = editing.editor.project->annotations;
        const auto regions = *editing.editor.annotations().mosaicRegions();
        EXPECT_EQ(editing.edit(testCase.call), "succeeded");
        testCase.check(editing.editor);
        // One undo takes the whole edit back: nothing of it was filed as a step of its own.
        editing.fixture.editors.settleSnapshotUndo();
        ASSERT_TRUE(editing.editor.performUndo());
        EXPECT_EQ(editing.editor.project->annotations, annotations);
        EXPECT_EQ(*editing.editor.annotations().mosaicRegions(), regions);
    }
}

TEST(AppStateAutomationScreenshotEdits, RefusalsNameWhatWasSentAndChangeNothing)
{
    ScreenshotEditing editing;
    auto& state = *editing.fixture.state;
    editing.editor.annotations().addMosaicRegion({ 0.1, 0.1, 0.2, 0.2 });
    editing.editor.annotations().addMosaicRegion({ 0.5, 0.5, 0.2, 0.2 });
    editing.fixture.editors.settleSnapshotUndo();
    const std::string outOfRange = " is out of range: this project has 2 (indices 0...1)";
    struct Case {
        const char* name;
        std::function<void(AutomationHandlerCompletion<AutomationProjectInfo>)> call;
        std::string refusal;
    };
    const auto unknown = Uuid::random().string();
    const std::vector<Case> cases = {
        { "an id naming no annotation", [&](auto done) { state.automationRemoveAnnotation(" " + unknown, done); },
            "unknown annotation id:  " + unknown },
        { "an id that is no UUID", [&](auto done) { state.automationRemoveAnnotation("first", done); }, "unknown annotation id: first" },
        { "a region too narrow for the editor", [&](auto done) { state.automationAddMosaicRegion({ 0.1, 0.1, 0.004, 0.2 }, done); },
            "no mosaic region was added: \"rect\" must be wider and taller than 0.005 of the image (got 0.004 x 0.2)" },
        { "a region outside the image", [&](auto done) { state.automationAddMosaicRegion({ 0.5, 0.25, 0.75, 0.25 }, done); },
            "\"rect\" is outside the image: (1.25, 0.5). Annotation coordinates are 0-1 fractions of the captured image (0,0 = top-left, "
            "1,1 = bottom-right), not pixels" },
        { "a whole index past the regions", [&](auto done) { state.automationRemoveMosaicRegion(2, done); }, "\"index\" 2.0" + outOfRange },
        { "a fractional index", [&](auto done) { state.automationRemoveMosaicRegion(0.5, done); }, "\"index\" 0.5" + outOfRange },
        { "a negative index", [&](auto done) { state.automationRemoveMosaicRegion(-1, done); }, "\"index\" -1.0" + outOfRange },
        { "an index that is not a number", [&](auto done) { state.automationRemoveMosaicRegion(std::numeric_limits<double>::quiet_NaN(), done); },
            "\"index\" nan" + outOfRange },
        { "an infinite index", [&](auto done) { state.automationRemoveMosaicRegion(std::numeric_limits<double>::infinity(), done); },
            "\"index\" inf" + outOfRange },
    };
    const auto before = editing.fixture.projectSnapshot();
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        EXPECT_EQ(editing.edit(testCase.call), testCase.refusal);
        EXPECT_EQ(editing.fixture.projectSnapshot(), before);
    }
    // The refusal of a region too small comes after its step, which filed nothing.
    EXPECT_EQ(editing.fixture.undoAllFiledSteps(), 2);
}

TEST(AppStateAutomationScreenshotEdits, MosaicIndicesWholeDoublesAndNegativeZero)
{
    ScreenshotEditing editing;
    auto& state = *editing.fixture.state;
    const Rect first { 0.1, 0.1, 0.2, 0.2 };
    const Rect second { 0.5, 0.5, 0.2, 0.2 };
    editing.editor.annotations().addMosaicRegion(first);
    editing.editor.annotations().addMosaicRegion(second);
    EXPECT_EQ(editing.edit([&](auto done) { state.automationRemoveMosaicRegion(-0.0, done); }), "succeeded");
    EXPECT_EQ(*editing.editor.annotations().mosaicRegions(), std::vector<Rect> { second });
    EXPECT_EQ(editing.edit([&](auto done) { state.automationRemoveMosaicRegion(0.0, done); }), "succeeded");
    EXPECT_TRUE(editing.editor.annotations().mosaicRegions()->empty());
    EXPECT_EQ(editing.edit([&](auto done) { state.automationRemoveMosaicRegion(0, done); }), "this project has no mosaic regions to remove");
}

}
