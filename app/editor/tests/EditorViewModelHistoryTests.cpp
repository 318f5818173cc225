#include "app/editor/captions/EditorCaptions.h"
#include "app/editor/annotations/EditorAnnotations.h"
#include "app/editor/tests/CaptionEditorTestSupport.h"
#include "app/editor/tests/EditorTestSupport.h"
#include "platform/log/Log.h"

#include <gtest/gtest.h>

namespace editorViewModelHistoryTests {

using namespace kestrovane;
using namespace kestrovane::test;

namespace {

struct HistoryLog {
    std::vector<LogRecord> records;
    ScopedLogCapture capture { [this](const LogRecord& record) {
        if (record.category == "EditorViewModel" && record.message.find("performed") != std::string::npos)
            records.push_back(record);
    } };
};

Annotation rectangleAnnotation()
{
    return { .id = Uuid::random(), .kind = Annotation::Rectangle { { 0.1, 0.1 }, { 0.4, 0.3 } }, .color = { 1, 0, 0, 1 }, .lineWidth = 0.01 };
}

}

TEST(EditorViewModelHistory, NothingToUndoOrRedoIsReportedAndNotLogged)
{
    EditorSurroundings surroundings;
    auto editor = surroundings.open();
    HistoryLog log;

    EXPECT_EQ(editor->performUndo(), HistoryResult { HistoryResult::NothingToPerform {} });
    EXPECT_EQ(editor->performRedo(), HistoryResult { HistoryResult::NothingToPerform {} });
    EXPECT_TRUE(log.records.empty());
}

TEST(EditorViewModelHistory, TheStepsNameIsReadBeforeItIsUndoneAndLoggedPrivately)
{
    EditorSurroundings surroundings;
    auto editor = surroundings.open();
    editor->registerUndoRedo("First", [](EditorViewModel&) {}, [](EditorViewModel&) {});
    editor->registerUndoRedo("Second", [](EditorViewModel&) {}, [](EditorViewModel&) {});
    HistoryLog log;
    int changes = 0;
    auto counting = editor->objectWillChange().connect([&] { ++changes; });

    EXPECT_EQ(editor->performUndo(), HistoryResult { HistoryResult::Performed { "Second" } });
    EXPECT_EQ(editor->performRedo(), HistoryResult { HistoryResult::Performed { "Second" } });

    ASSERT_EQ(log.records.size(), 2u);
    EXPECT_EQ(log.records[0].message, "Undo performed: <private>");
    EXPECT_EQ(log.records[1].message, "Redo performed: <private>");
    EXPECT_EQ(log.records[0].level, LogLevel::info);
    EXPECT_EQ(log.records[0].fields.at(0).second, "<private>");
    EXPECT_GE(changes, 2);
}

TEST(EditorViewModelHistory, APendingEditThatCannotCommitBlocksTheStep)
{
    struct Case {
        const char* name;
        std::function<void(EditorViewModel&)> arrange;
        EditorPendingEditRegistry::Failure failure;
    };
    const std::vector<Case> cases {
        { "a timing drag", [](EditorViewModel& editor) { editor.annotations().setActiveVideoAnnotationTimingEditID(Uuid::random()); },
            EditorPendingEditRegistry::Blocked { EditorPendingEditRegistry::Kind::videoAnnotationTiming } },
    };
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        EditorSurroundings surroundings;
        auto editor = surroundings.open();
        editor->registerUndoRedo("Step", [](EditorViewModel&) {}, [](EditorViewModel&) {});
        testCase.arrange(*editor);
        HistoryLog log;

        EXPECT_EQ(editor->performUndo(), HistoryResult { HistoryResult::BlockedByPendingEdit { testCase.failure } });
        EXPECT_TRUE(editor->undoManager().canUndo());
        EXPECT_TRUE(log.records.empty());
    }
}

TEST(EditorViewModelHistory, AnUndoFromInsideACommitIsReentrantAndTouchesNothing)
{
    EditorSurroundings surroundings;
    auto editor = surroundings.open();
    editor->registerUndoRedo("Step", [](EditorViewModel&) {}, [](EditorViewModel&) {});
    std::optional<HistoryResult> inner;
    editor->pendingEditRegistry().registerKind(EditorPendingEditRegistry::Kind::viewInputs,
        { .hasPending = [] { return true; }, .blocks = [](auto) { return false; }, .commit = [&](auto) {
             inner = editor->performUndo();
             return true;
         } });

    ASSERT_TRUE(editor->performUndo());
    EXPECT_EQ(inner, HistoryResult { HistoryResult::BlockedByPendingEdit { EditorPendingEditRegistry::Reentrant {} } });
    EXPECT_FALSE(editor->undoManager().canUndo()) << "only the outer call undid the one step";
}

TEST(EditorViewModelHistory, ACaptionBeingTypedBecomesTheStepThatIsUndone)
{
    CaptionEditor captions;
    const auto opened = captions.editor->captions().beginCaptionDraft(1.0);
    const auto& draft = std::get<CaptionInsertionDraft>(opened);
    ASSERT_TRUE(captions.editor->captions().updateCaptionDraft(draft.id, "Typed"));

    EXPECT_EQ(captions.editor->performUndo(), HistoryResult { HistoryResult::Performed { "Add Caption" } });
    EXPECT_FALSE(captions.session.captionDraft->has_value());
}

TEST(EditorViewModelHistory, UndoingTheCreationOfTheSelectedAnnotationEmptiesTheSelection)
{
    EditorSurroundings surroundings;
    auto editor = surroundings.open(annotatedProject(*surroundings.preferences.defaults, MediaKind::screenshot));
    surroundings.executor.runUntilIdle();
    const Annotation annotation = rectangleAnnotation();
    editor->annotations().addDrawnAnnotation(annotation);
    editor->annotations().selectAnnotation(annotation.id, std::nullopt);
    ASSERT_EQ(*editor->annotations().selectedAnnotationId(), annotation.id);

    ASSERT_TRUE(editor->performUndo());

    EXPECT_EQ(*editor->annotations().selectedAnnotationId(), std::nullopt);
    EXPECT_EQ(editor->annotations().editSnapshot(), std::nullopt);
}

}
