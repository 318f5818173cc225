#include "app/editor/captions/EditorCaptions.h"
#include "app/editor/tests/CaptionEditorTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <string>
#include <vector>

namespace editorCaptionsOperationsTests {

using namespace kestrovane;
using namespace kestrovane::test;
using Kind = CaptionOperationError::Kind;
using Phase = TranscriptEditorSession::Phase;
using Op = CaptionOperation;

namespace {

using MakeOperation = std::function<CaptionOperation(const CaptionEditor&)>;

// The pending recognition's id, else one that names nothing.
Uuid pendingOrAnyID(const CaptionEditor& c)
{
    const auto& transcript = c.editor->project->transcript;
    return transcript && transcript->pendingRecognition() ? transcript->pendingRecognition()->recognition().id() : Uuid::random();
}

// One example of every case, each bound to what the editor holds.
const std::vector<std::pair<const char*, MakeOperation>> everyOperation {
    { "split", [](const auto& c) { return Op { Op::Split { c.captionID(0), { 2 }, std::nullopt } }; } },
    { "splitAtCaret",
        [](const auto& c) {
            return Op { Op::SplitAtCaret { { c.captionID(0), c.recognitionID(), c.transcript().captions()[0].text, { 2 } } } };
        } },
    // Splits at a word boundary of a caption of several words.
    { "splitAtPlayhead", [](const auto& c) { return Op { Op::SplitAtPlayhead { c.captionID(0), 0.4 } }; } },
    { "merge", [](const auto& c) { return Op { Op::Merge { c.captionID(0) } }; } },
    { "delete", [](const auto& c) { return Op { Op::Delete { c.captionID(0) } }; } },
    { "add", [](const auto&) { return Op { Op::Add { "New", 5 } }; } },
    { "setText", [](const auto& c) { return Op { Op::SetText { c.captionID(0), "Hi" } }; } },
    { "setTiming", [](const auto& c) { return Op { Op::SetTiming { c.captionID(1), timeRange(1, 3) } }; } },
    { "addAudio", [](const auto& c) { return Op { Op::AddAudio { "Extra", timeRange(3, 4), c.recognitionID() } }; } },
    { "show", [](const auto&) { return Op { Op::Show { true } }; } },
    { "acceptPending", [](const auto& c) { return Op { Op::AcceptPending { pendingOrAnyID(c), true } }; } },
    { "discardPending", [](const auto& c) { return Op { Op::DiscardPending { pendingOrAnyID(c) } }; } },
};

// Words and a pending recognition, so that every case of everyOperation can succeed.
TranscriptDocument richDocument()
{
    return withPendingRecognition(withCaptionText(helloWorldDocument(), 0, "Hello big world"));
}

Uuid pendingID(const CaptionEditor& c)
{
    return c.transcript().pendingRecognition()->recognition().id();
}

}

TEST(EditorViewModelCaptionOperations, AFailureComesBackAsAValueAndChangesNothing)
{
    const std::string longText(65537, 'a');
    struct Case {
        const char* name;
        MakeOperation operation;
        Kind expected;
        std::optional<TranscriptDocument> document = helloWorldDocument();
        std::vector<Clip> clips = { clipOver(0, 12.5) };
    };
    const Case cases[] = {
        { "split before the first character", [](const auto& c) { return Op { Op::Split { c.captionID(0), { 0 }, std::nullopt } }; },
            Kind::invalidTextOffset },
        { "split after the last character", [](const auto& c) { return Op { Op::Split { c.captionID(0), { 5 }, std::nullopt } }; },
            Kind::invalidTextOffset },
        { "split leaving a blank part", [](const auto& c) { return Op { Op::Split { c.captionID(0), { 1 }, std::nullopt } }; },
            Kind::blankText, withCaptionText(helloWorldDocument(), 0, " Hello") },
        { "split of an unknown caption", [](const auto&) { return Op { Op::Split { Uuid::random(), { 1 }, std::nullopt } }; },
            Kind::unknownCaption },
        { "caret in text changed by one byte",
            [](const auto& c) { return Op { Op::SplitAtCaret { { c.captionID(0), c.recognitionID(), "Hellp", { 2 } } } }; },
            Kind::staleCaption },
        { "caret in canonically equivalent text",
            [](const auto& c) { return Op { Op::SplitAtCaret { { c.captionID(0), c.recognitionID(), "Cafe\xCC\x81 noir", { 5 } } } }; },
            Kind::staleCaption, withCaptionText(helloWorldDocument(), 0, "Caf\xC3\xA9 noir") },
        { "caret under another recognition",
            [](const auto& c) { return Op { Op::SplitAtCaret { { c.captionID(0), Uuid::random(), "Hello", { 2 } } } }; },
            Kind::staleCaption },
        { "caret in a caption that is gone",
            [](const auto& c) { return Op { Op::SplitAtCaret { { Uuid::random(), c.recognitionID(), "Hello", { 2 } } } }; },
            Kind::staleCaption },
        { "playhead at the caption's start", [](const auto& c) { return Op { Op::SplitAtPlayhead { c.captionID(1), 1 } }; },
            Kind::invalidTime },
        { "playhead at the caption's end", [](const auto& c) { return Op { Op::SplitAtPlayhead { c.captionID(1), 2 } }; },
            Kind::invalidTime },
        { "playhead where no audio plays", [](const auto& c) { return Op { Op::SplitAtPlayhead { c.captionID(1), 13 } }; },
            Kind::noAudio },
        { "negative playhead", [](const auto& c) { return Op { Op::SplitAtPlayhead { c.captionID(1), -0.5 } }; }, Kind::invalidTime },
        { "playhead at an unknown caption", [](const auto&) { return Op { Op::SplitAtPlayhead { Uuid::random(), 1.5 } }; },
            Kind::unknownCaption },
        { "clips the timeline cannot lay out", [](const auto& c) { return Op { Op::SplitAtPlayhead { c.captionID(1), 1.5 } }; },
            Kind::invalidCaption, helloWorldDocument(), [] {
                const Clip twice = clipOver(0, 5);
                return std::vector<Clip> { twice, twice };
            }() },
        { "merge of the last caption", [](const auto& c) { return Op { Op::Merge { c.captionID(1) } }; }, Kind::noNextCaption },
        { "merge of an unknown caption", [](const auto&) { return Op { Op::Merge { Uuid::random() } }; }, Kind::unknownCaption },
        { "delete of an unknown caption", [](const auto&) { return Op { Op::Delete { Uuid::random() } }; }, Kind::unknownCaption },
        { "add with too little audio before the cut", [](const auto&) { return Op { Op::Add { "New", 12.3 } }; },
            Kind::captionTooShort },
        { "add where no audio plays", [](const auto&) { return Op { Op::Add { "New", 13 } }; }, Kind::noAudio },
        { "add at a negative time", [](const auto&) { return Op { Op::Add { "New", -1 } }; }, Kind::invalidTime },
        { "add at no number", [](const auto&) { return Op { Op::Add { "New", std::nan("") } }; }, Kind::invalidTime },
        { "add at infinity", [](const auto&) { return Op { Op::Add { "New", std::numeric_limits<double>::infinity() } }; },
            Kind::invalidTime },
        { "add of blank text", [](const auto&) { return Op { Op::Add { " \n", 5 } }; }, Kind::blankText },
        { "add of a text above the limit", [&](const auto&) { return Op { Op::Add { longText, 5 } }; }, Kind::invalidCaption },
        { "setText of an unknown caption", [](const auto&) { return Op { Op::SetText { Uuid::random(), "Hi" } }; },
            Kind::invalidCaption },
        { "setTiming of an unknown caption", [](const auto&) { return Op { Op::SetTiming { Uuid::random(), timeRange(1, 2) } }; },
            Kind::invalidCaption },
        { "setTiming outside the mapped audio",
            [](const auto& c) { return Op { Op::SetTiming { c.captionID(1), timeRange(150, 151) } }; }, Kind::invalidCaption },
        { "addAudio to another recognition",
            [](const auto&) { return Op { Op::AddAudio { "Extra", timeRange(3, 4), Uuid::random() } }; }, Kind::staleCaption },
        { "accept without a pending recognition", [](const auto&) { return Op { Op::AcceptPending { Uuid::random(), true } }; },
            Kind::staleCaption },
        { "accept of a recognition no longer pending",
            [](const auto&) { return Op { Op::AcceptPending { Uuid::random(), true } }; }, Kind::staleCaption,
            withPendingRecognition(helloWorldDocument()) },
        { "accept over edited captions without permission",
            [](const auto& c) { return Op { Op::AcceptPending { pendingID(c), false } }; }, Kind::manualEditsRequireReview,
            withPendingRecognition(withCaptionText(helloWorldDocument(), 0, "Howdy")) },
        { "discard of a recognition no longer pending",
            [](const auto&) { return Op { Op::DiscardPending { Uuid::random() } }; }, Kind::staleCaption,
            withPendingRecognition(helloWorldDocument()) },
    };
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        CaptionEditor captions(testCase.document, testCase.clips);
        captions.session.selectedCaptionID.set(captions.captionID(1));
        const TranscriptDocument before = captions.transcript();

        const auto result = captions.editor->captions().performCaptionOperation(testCase.operation(captions));

        EXPECT_EQ(failureOf(result), testCase.expected);
        EXPECT_EQ(captions.transcript(), before);
        EXPECT_EQ(*captions.session.selectedCaptionID, captions.captionID(1));
        EXPECT_FALSE(captions.editor->undoManager().canUndo());
    }
}

TEST(EditorViewModelCaptionOperations, FailuresCarryTheirUserMessages)
{
    struct Case {
        const char* name;
        MakeOperation operation;
        const char* message;
        std::optional<TranscriptDocument> document = helloWorldDocument();
    };
    const Case cases[] = {
        { "split offset at the end", [](const auto& c) { return Op { Op::Split { c.captionID(0), { 5 }, std::nullopt } }; },
            "Place the cursor between words or characters to split this caption." },
        { "blank part", [](const auto& c) { return Op { Op::Split { c.captionID(0), { 5 }, std::nullopt } }; },
            "Place the cursor between words or characters to split this caption.", withCaptionText(helloWorldDocument(), 0, "Hello ") },
        { "merge of the last caption", [](const auto& c) { return Op { Op::Merge { c.captionID(1) } }; },
            "These captions can't be merged." },
        { "no room to add", [](const auto&) { return Op { Op::Add { "New", 12.3 } }; }, "There isn't enough time here for a caption." },
        { "edited captions", [](const auto& c) { return Op { Op::AcceptPending { pendingID(c), false } }; }, "Replace edited captions?",
            withPendingRecognition(withCaptionText(helloWorldDocument(), 0, "Howdy")) },
    };
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        CaptionEditor captions(testCase.document);
        const auto result = captions.editor->captions().performCaptionOperation(testCase.operation(captions));
        const auto* error = std::get_if<CaptionOperationError>(&result);
        ASSERT_TRUE(error);
        EXPECT_EQ(error->userMessage(), testCase.message);
    }
}

TEST(EditorViewModelCaptionOperations, WithoutATranscriptTheBoundOperationsAreStaleAndTheRestHaveNoTranscript)
{
    CaptionEditor bound;
    for (const auto& [name, operation] : everyOperation) {
        SCOPED_TRACE(name);
        CaptionEditor captions(std::nullopt);
        const std::string caseName = name;
        const bool isBound = caseName == "acceptPending" || caseName == "discardPending" || caseName == "addAudio";
        const auto result = captions.editor->captions().performCaptionOperation(operation(bound));
        EXPECT_EQ(failureOf(result), isBound ? Kind::staleCaption : Kind::noTranscript);
        EXPECT_FALSE(captions.editor->project->transcript);
        EXPECT_FALSE(captions.editor->project->captionsEnabled);
    }
}

TEST(EditorViewModelCaptionOperations, GenerationPhasesThatHoldTheTranscriptMakeOperationsWait)
{
    const std::pair<Phase, bool> phases[] = {
        { Phase::idle, false },
        { Phase::loadingAudio, false },
        { Phase::preparing, true },
        { Phase::recognizing, true },
        { Phase::cancelling, true },
    };
    for (const auto& [name, operation] : everyOperation) {
        for (const auto& [phase, busy] : phases) {
            SCOPED_TRACE(std::string(name) + " in phase " + std::to_string(static_cast<int>(phase)));
            CaptionEditor captions(richDocument());
            captions.session.phase.set(phase);
            const auto result = captions.editor->captions().performCaptionOperation(operation(captions));
            if (busy)
                EXPECT_EQ(failureOf(result), Kind::busy);
            else
                EXPECT_TRUE(successOf(result).changed());
        }
    }
}

TEST(EditorViewModelCaptionOperations, MarkedTextOrAnEditThatWillNotCommitIsUnfinishedInput)
{
    struct Case {
        const char* name;
        std::function<void(CaptionEditor&)> arrange;
    };
    const Case cases[] = {
        { "marked text", [](auto& c) { c.session.hasMarkedCaptionText = true; } },
        // A draft of another project cannot be committed, so the operation may not run past it.
        { "a draft that cannot be committed",
            [](auto& c) {
                c.session.captionDraft.set(CaptionInsertionDraft { Uuid::random(), Uuid::random(), c.recognitionID(), timeRange(5, 7), "Typed" });
            } },
        { "a composition that stays unfinished", [](auto& c) { c.session.commitComposition = [] { return false; }; } },
    };
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        CaptionEditor captions;
        testCase.arrange(captions);
        const TranscriptDocument before = captions.transcript();
        const auto result = captions.editor->captions().performCaptionOperation(Op { Op::Merge { captions.captionID(0) } });
        EXPECT_EQ(failureOf(result), Kind::unfinishedInput);
        EXPECT_EQ(captions.transcript(), before);
        EXPECT_FALSE(captions.editor->undoManager().canUndo());
    }
}

TEST(EditorViewModelCaptionOperations, EachCaseChangesTheTranscriptAsOneNamedStep)
{
    struct Expected {
        std::vector<std::string> texts;
        const char* actionName;
        // The index of the caption selected afterwards; none for no selection.
        std::optional<std::size_t> selected;
        std::vector<std::size_t> affected;
        // Indexes of the new captions afterwards.
        std::vector<std::size_t> created;
    };
    struct Case {
        const char* name;
        MakeOperation operation;
        Expected expected;
        std::optional<TranscriptDocument> document = helloWorldDocument();
    };
    const Case cases[] = {
        { "split", [](const auto& c) { return Op { Op::Split { c.captionID(0), { 2 }, std::nullopt } }; },
            { { "He", "llo", "world" }, "Split Caption", 1, { 0 }, { 1 } } },
        { "split at the caret", [](const auto& c) { return Op { Op::SplitAtCaret { { c.captionID(0), c.recognitionID(), "Hello", { 3 } } } }; },
            { { "Hel", "lo", "world" }, "Split Caption", 1, { 0 }, { 1 } } },
        { "split at the playhead", [](const auto& c) { return Op { Op::SplitAtPlayhead { c.captionID(0), 0.4 } }; },
            { { "Hello ", "big world", "world" }, "Split Caption", 1, { 0 }, { 1 } },
            withCaptionText(helloWorldDocument(), 0, "Hello big world") },
        { "merge", [](const auto& c) { return Op { Op::Merge { c.captionID(0) } }; },
            { { "Hello world" }, "Merge Captions", 0, { 0, 1 }, {} } },
        { "delete", [](const auto& c) { return Op { Op::Delete { c.captionID(0) } }; }, { { "world" }, "Delete Caption", 0, { 0 }, {} } },
        { "delete of the last caption", [](const auto& c) { return Op { Op::Delete { c.captionID(1) } }; },
            { { "Hello" }, "Delete Caption", 0, { 1 }, {} } },
        { "add", [](const auto&) { return Op { Op::Add { "New", 5 } }; }, { { "Hello", "world", "New" }, "Add Caption", 2, {}, { 2 } } },
        { "setText", [](const auto& c) { return Op { Op::SetText { c.captionID(1), "planet" } }; },
            { { "Hello", "planet" }, "Captions", 1, { 1 }, {} } },
        { "setTiming", [](const auto& c) { return Op { Op::SetTiming { c.captionID(1), timeRange(1.5, 3) } }; },
            { { "Hello", "world" }, "Captions", 1, { 1 }, {} } },
        { "addAudio", [](const auto& c) { return Op { Op::AddAudio { "Extra", timeRange(0.5, 1.5), c.recognitionID() } }; },
            { { "Hello", "Extra", "world" }, "Add Caption", 1, {}, { 1 } } },
        { "acceptPending", [](const auto& c) { return Op { Op::AcceptPending { pendingID(c), false } }; },
            { { "Newer" }, "Captions", 0, {}, {} }, withPendingRecognition(helloWorldDocument()) },
        { "acceptPending over edits with permission", [](const auto& c) { return Op { Op::AcceptPending { pendingID(c), true } }; },
            { { "Newer" }, "Captions", 0, {}, {} }, withPendingRecognition(withCaptionText(helloWorldDocument(), 0, "Howdy")) },
        { "discardPending", [](const auto& c) { return Op { Op::DiscardPending { pendingID(c) } }; },
            { { "Hello", "world" }, "Captions", std::nullopt, {}, {} }, withPendingRecognition(helloWorldDocument()) },
    };
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        CaptionEditor captions(testCase.document);
        const TranscriptDocument before = captions.transcript();
        const auto operation = testCase.operation(captions);
        // The captions the case touches, read before the change.
        std::vector<Uuid> affected;
        for (const std::size_t index : testCase.expected.affected)
            affected.push_back(captions.captionID(index));

        const auto result = successOf(captions.editor->captions().performCaptionOperation(operation));

        const auto& expected = testCase.expected;
        EXPECT_TRUE(result.changed());
        EXPECT_EQ(captions.texts(), expected.texts);
        EXPECT_FALSE(captions.transcript().pendingRecognition());
        EXPECT_EQ(captions.editor->undoManager().undoActionName(), expected.actionName);
        const std::optional<Uuid> selected
            = expected.selected ? std::optional(captions.captionID(*expected.selected)) : std::nullopt;
        EXPECT_EQ(result.selectedCaptionID(), selected);
        EXPECT_EQ(*captions.session.selectedCaptionID, selected);
        EXPECT_EQ(result.affectedCaptionIDs, affected);
        std::vector<Uuid> created;
        for (const std::size_t index : expected.created)
            created.push_back(captions.captionID(index));
        EXPECT_EQ(result.createdCaptionIDs, created);

        EXPECT_EQ(captions.undoAll(), std::vector<std::string> { expected.actionName });
        EXPECT_EQ(captions.transcript(), before);
    }
}

TEST(EditorViewModelCaptionOperations, TimingAndPlayheadSplitsTakeTheirAudioTimes)
{
    CaptionEditor timed(withCaptionText(helloWorldDocument(), 0, "Hello big world"));
    const Uuid first = timed.captionID(0);
    successOf(timed.editor->captions().performCaptionOperation(Op { Op::SplitAtPlayhead { first, 0.4 } }));
    EXPECT_EQ(timed.transcript().captions()[0].audioRange, timeRange(0, 0.4));
    EXPECT_EQ(timed.transcript().captions()[1].audioRange, timeRange(0.4, 1));

    successOf(timed.editor->captions().performCaptionOperation(Op { Op::SetTiming { timed.captionID(2), timeRange(1.5, 3) } }));
    EXPECT_EQ(timed.transcript().captions()[2].audioRange, timeRange(1.5, 3));
}

TEST(EditorViewModelCaptionOperations, AddTakesTwoSecondsOrWhatIsLeftBeforeTheCut)
{
    const std::pair<double, TranscriptTimeRange> cases[] = {
        { 5, timeRange(5, 7) },
        { 11.3, timeRange(11.3, 12.5) },
        { 12.1, timeRange(12.1, 12.5) },
    };
    for (const auto& [at, range] : cases) {
        SCOPED_TRACE(at);
        CaptionEditor captions;
        const auto result = successOf(captions.editor->captions().performCaptionOperation(Op { Op::Add { "  New  ", at } }));
        ASSERT_EQ(result.createdCaptionIDs.size(), 1u);
        const auto& added = captions.transcript().caption(result.createdCaptionIDs[0]);
        EXPECT_NEAR(added.audioRange.start(), range.start(), 1e-9);
        EXPECT_NEAR(added.audioRange.end(), range.end(), 1e-9);
        EXPECT_EQ(added.text, "  New  ");
    }
}

TEST(EditorViewModelCaptionOperations, AnUnchangedCopyRecordsNoStepButStillNamesWhatItTouched)
{
    CaptionEditor captions(helloWorldDocument(), { clipOver(0, 12.5) }, true);
    captions.session.selectedCaptionID.set(captions.captionID(0));
    const Uuid second = captions.captionID(1);

    const auto sameText = successOf(captions.editor->captions().performCaptionOperation(Op { Op::SetText { second, "world" } }));
    EXPECT_FALSE(sameText.changed());
    EXPECT_EQ(sameText.affectedCaptionIDs, std::vector<Uuid> { second });
    EXPECT_EQ(sameText.selectedCaptionID(), captions.captionID(0));

    const auto alreadyShown = successOf(captions.editor->captions().performCaptionOperation(Op { Op::Show { true } }));
    EXPECT_EQ(alreadyShown, CaptionChangeResult(false, captions.captionID(0)));
    EXPECT_FALSE(captions.editor->undoManager().canUndo());

    const auto hidden = successOf(captions.editor->captions().performCaptionOperation(Op { Op::Show { false } }));
    EXPECT_EQ(hidden, CaptionChangeResult(true, captions.captionID(0)));
    EXPECT_FALSE(captions.editor->project->captionsEnabled);
    EXPECT_EQ(captions.undoAll(), std::vector<std::string> { "Captions" });
    EXPECT_TRUE(captions.editor->project->captionsEnabled);
}

TEST(EditorViewModelCaptionOperations, DeletingTheOnlyCaptionLeavesNothingSelected)
{
    CaptionEditor captions(documentOf({ testSegment("Solo", 0, 1) }));
    const Uuid only = captions.captionID(0);
    captions.session.selectedCaptionID.set(only);
    captions.session.selectedCueID.set(captions.editor->captions().makeTranscriptCaptionCues().at(0).id);

    const auto result = successOf(captions.editor->captions().performCaptionOperation(Op { Op::Delete { only } }));

    EXPECT_TRUE(captions.transcript().captions().empty());
    EXPECT_EQ(result.selectedCaptionID(), std::nullopt);
    EXPECT_EQ(*captions.session.selectedCaptionID, std::nullopt);
    EXPECT_EQ(*captions.session.selectedCueID, std::nullopt);
}

TEST(EditorViewModelCaptionOperations, AnOpenDraftWithTextIsAddedFirstAsItsOwnStep)
{
    CaptionEditor captions;
    const auto draft = std::get<CaptionInsertionDraft>(captions.editor->captions().beginCaptionDraft(5));
    ASSERT_TRUE(captions.editor->captions().updateCaptionDraft(draft.id, "Typed"));

    const auto result = successOf(captions.editor->captions().performCaptionOperation(Op { Op::Merge { captions.captionID(0) } }));

    EXPECT_TRUE(result.changed());
    EXPECT_EQ(captions.texts(), (std::vector<std::string> { "Hello world", "Typed" }));
    EXPECT_EQ(captions.transcript().captions()[1].id, draft.id);
    EXPECT_FALSE(captions.session.captionDraft->has_value());
    EXPECT_EQ(captions.undoAll(), (std::vector<std::string> { "Merge Captions", "Add Caption" }));
}

TEST(EditorViewModelCaptionOperations, ABlankDraftIsClosedWithoutAStep)
{
    CaptionEditor captions;
    const auto draft = std::get<CaptionInsertionDraft>(captions.editor->captions().beginCaptionDraft(5));
    ASSERT_TRUE(captions.editor->captions().updateCaptionDraft(draft.id, "   "));

    successOf(captions.editor->captions().performCaptionOperation(Op { Op::Delete { captions.captionID(0) } }));

    EXPECT_FALSE(captions.session.captionDraft->has_value());
    EXPECT_EQ(captions.undoAll(), std::vector<std::string> { "Delete Caption" });
}

// Committing the pending edits runs other code; the recognition it may have replaced is checked again.
TEST(EditorViewModelCaptionOperations, ARecognitionReplacedWhileEditsCommitMakesTheOperationStale)
{
    CaptionEditor captions;
    const TranscriptDocument replacement = documentOf({ testSegment("Other", 0, 1) });
    bool replaced = false;
    captions.session.commitComposition = [&] {
        if (!replaced) {
            replaced = true;
            captions.editor->updateProject([&](Project& changed) { changed.transcript = replacement; });
        }
        return true;
    };

    const auto result = captions.editor->captions().performCaptionOperation(Op { Op::Delete { captions.captionID(0) } });

    EXPECT_EQ(failureOf(result), Kind::staleCaption);
    EXPECT_EQ(captions.transcript(), replacement);
}

}
