#include "app/editor/captions/EditorCaptions.h"
#include "app/editor/look/EditorLook.h"
#include "app/editor/tests/CaptionEditorTestSupport.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace editorCaptionsTextTests {

using namespace kestrovane;
using namespace kestrovane::test;
using Phase = TranscriptEditorSession::Phase;

namespace {

bool type(CaptionEditor& captions, std::size_t caption, const std::string& text)
{
    return captions.editor->captions().commitCaptionText(captions.captionID(caption), captions.recognitionID(), text);
}

// Lets the main executor run what is due after the time.
void wait(CaptionEditor& captions, double seconds)
{
    captions.surroundings.clock.advance(seconds);
    captions.surroundings.executor.runUntilIdle();
}

}

TEST(EditorViewModelCaptionText, KeystrokesWithinTheDelayBecomeOneStepThatUndoesToTheFirstText)
{
    CaptionEditor captions;
    for (const char* text : { "H", "Hi", "Hi!" }) {
        EXPECT_TRUE(type(captions, 0, text));
        wait(captions, 0.5);
    }
    EXPECT_EQ(captions.texts(), (std::vector<std::string> { "Hi!", "world" }));
    EXPECT_FALSE(captions.editor->undoManager().canUndo()) << "still typing";

    wait(captions, 0.11);
    EXPECT_FALSE(captions.session.captionTextEdit);
    EXPECT_EQ(captions.undoAll(), std::vector<std::string> { "Caption Text" });
    EXPECT_EQ(captions.texts(), (std::vector<std::string> { "Hello", "world" }));
}

TEST(EditorViewModelCaptionText, TheSameTextOrTypingBackToItFilesNothing)
{
    CaptionEditor captions;
    EXPECT_TRUE(type(captions, 0, "Hello"));
    EXPECT_FALSE(captions.session.captionTextEdit);

    EXPECT_TRUE(type(captions, 0, "Hellos"));
    EXPECT_TRUE(type(captions, 0, "Hello"));
    wait(captions, 0.61);
    EXPECT_FALSE(captions.editor->undoManager().canUndo());
}

TEST(EditorViewModelCaptionText, AnotherCaptionOrAnotherStepFilesThePendingTextFirst)
{
    CaptionEditor captions;
    EXPECT_TRUE(type(captions, 0, "Hi"));
    EXPECT_TRUE(type(captions, 1, "there"));
    // Another edit within the delay.
    EXPECT_TRUE(captions.editor->captions().applyCaptionsEnabled(true));
    wait(captions, 0.61);

    auto& undo = captions.editor->undoManager();
    EXPECT_EQ(undo.undoActionName(), "Captions");
    undo.undo();
    EXPECT_EQ(undo.undoActionName(), "Caption Text");
    undo.undo();
    EXPECT_EQ(captions.texts(), (std::vector<std::string> { "Hi", "world" }));
    EXPECT_EQ(undo.undoActionName(), "Caption Text");
    undo.undo();
    EXPECT_EQ(captions.texts(), (std::vector<std::string> { "Hello", "world" }));
    EXPECT_FALSE(undo.canUndo());
}

TEST(EditorViewModelCaptionText, PendingSettingChangesAreFiledBeforeTheText)
{
    CaptionEditor captions;
    captions.editor->look().setVolume(0.3);
    EXPECT_TRUE(type(captions, 0, "Hi"));
    EXPECT_FALSE(captions.editor->hasPendingEditorSnapshotUndo());
    wait(captions, 0.61);
    auto& undo = captions.editor->undoManager();
    EXPECT_EQ(undo.undoActionName(), "Caption Text");
    undo.undo();
    EXPECT_EQ(captions.editor->project->volume, 0.3);
    ASSERT_TRUE(undo.canUndo());
    undo.undo();
    EXPECT_EQ(captions.editor->project->volume, 1.0);
}

TEST(EditorViewModelCaptionText, RefusedCommitsLeaveTheTranscriptAndOnlyASaveFailureSaysSo)
{
    struct Case {
        const char* name;
        std::function<bool(CaptionEditor&)> commit;
        bool showsMessage;
    };
    const Case cases[] = {
        { "while generating", [](auto& c) { c.session.phase.set(Phase::preparing); return type(c, 0, "Hi"); }, false },
        { "for an older recognition", [](auto& c) { return c.editor->captions().commitCaptionText(c.captionID(0), Uuid::random(), "Hi"); }, false },
        { "for an unknown caption", [](auto& c) { return c.editor->captions().commitCaptionText(Uuid::random(), c.recognitionID(), "Hi"); }, true },
    };
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        CaptionEditor captions;
        EXPECT_FALSE(testCase.commit(captions));
        EXPECT_EQ(captions.texts(), (std::vector<std::string> { "Hello", "world" }));
        EXPECT_FALSE(captions.session.captionTextEdit);
        EXPECT_EQ(*captions.session.errorMessage,
            testCase.showsMessage ? std::optional<std::string>("Caption couldn't be saved.") : std::nullopt);
    }
}

TEST(EditorViewModelCaptionText, ASuccessfulEditWithdrawsOnlyTheEditMessages)
{
    const std::pair<const char*, bool> messages[] = {
        { "Caption couldn't be saved.", true },
        { "Timing can't cross a cut.", true },
        { "Captions couldn't be generated.", false },
    };
    for (const auto& [message, withdrawn] : messages) {
        SCOPED_TRACE(message);
        CaptionEditor captions;
        captions.session.errorMessage.set(message);
        EXPECT_TRUE(type(captions, 0, "Hi"));
        EXPECT_EQ(*captions.session.errorMessage, withdrawn ? std::nullopt : std::optional<std::string>(message));
    }
}

TEST(EditorViewModelCaptionText, TheDelayedStepDoesNotOutliveTheEditor)
{
    auto captions = std::make_unique<CaptionEditor>();
    EXPECT_TRUE(type(*captions, 0, "Hi"));
    EditorSurroundings& surroundings = captions->surroundings;
    std::weak_ptr<EditorViewModel> weak = captions->editor;
    captions->editor.reset();
    EXPECT_TRUE(weak.expired());
    surroundings.clock.advance(0.61);
    surroundings.executor.runUntilIdle();
}

}
