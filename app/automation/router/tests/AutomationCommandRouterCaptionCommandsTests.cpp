#include "app/automation/router/AutomationCommandRouter.h"
#include "app/automation/router/wire/tests/RecordingCommandHandlers.h"
#include "app/model/captions/CaptionOperationError.h"

#include <gtest/gtest.h>

namespace kestrovane::automationCommandRouterCaptionCommandsTests {
namespace {

using namespace AutomationCommandRouter;
using nlohmann::json;
using test::editFailed;
using test::RecordingCommandHandlers;
using test::replyOf;

const std::string captionID = "1f0e3c6a-8f52-4d7b-9c1e-2a3b4c5d6e7f";
const std::string recognitionID = "5D2B8E11-7A4C-4F0E-A1B2-C3D4E5F60718";
const std::string offsetMessage = "offset must be a positive grapheme integer";
const std::string captionTextMessage = "caption text must be nonblank, at most 512 Unicode scalars, and contain no control characters";

struct CaptionCommandsTest : ::testing::Test {
    RecordingCommandHandlers handlers;

    json edited(const json& request)
    {
        return json::parse(replyOf([&](Completion completion) { captionEditResponse(request, handlers, std::move(completion)); }));
    }
    json exported(const json& request)
    {
        return json::parse(replyOf([&](Completion completion) { captionExportResponse(request, handlers, std::move(completion)); }));
    }
};

TEST_F(CaptionCommandsTest, ArgumentsAreReadRowByRowAndTheFirstBadKeyDecides)
{
    struct Case {
        const char* name;
        json request;
        json expected;
    };
    const Case cases[] = {
        { "no op", json::object(), editFailed("unknown caption op") },
        { "numeric op", { { "op", 5 } }, editFailed("unknown caption op") },
        { "op in other case", { { "op", "Split" }, { "offset", 1 }, { "id", captionID } }, editFailed("unknown caption op") },
        { "split at zero", { { "op", "split" }, { "offset", 0 }, { "id", captionID } }, editFailed(offsetMessage) },
        { "split before the start", { { "op", "split" }, { "offset", -1 }, { "id", captionID } }, editFailed(offsetMessage) },
        { "split inside a character", { { "op", "split" }, { "offset", 2.5 }, { "id", captionID } }, editFailed(offsetMessage) },
        { "split past the integers", { { "op", "split" }, { "offset", 1e19 }, { "id", captionID } }, editFailed(offsetMessage) },
        { "split offset true, id bad", { { "op", "split" }, { "offset", true }, { "id", "abc" } }, editFailed("offset must be a finite JSON number") },
        { "split without offset", { { "op", "split" }, { "id", "abc" } }, editFailed("offset must be a finite JSON number") },
        { "split with text offset", { { "op", "split" }, { "offset", "2" }, { "id", captionID } }, editFailed("offset must be a finite JSON number") },
        { "split with bad id", { { "op", "split" }, { "offset", 2 }, { "id", "abc" } }, editFailed("id must be a UUID") },
        { "set_text with bad id", { { "op", "set_text" }, { "id", "abc" }, { "text", "hi" } }, editFailed("id must be a UUID") },
        { "set_text blank", { { "op", "set_text" }, { "id", captionID }, { "text", "   " } }, editFailed(captionTextMessage) },
        { "set_text without text", { { "op", "set_text" }, { "id", captionID } }, editFailed("text is required") },
        { "set_text numeric text", { { "op", "set_text" }, { "id", captionID }, { "text", 3 } }, editFailed("text is required") },
        { "set_text too long", { { "op", "set_text" }, { "id", captionID }, { "text", std::string(513, 'a') } }, editFailed(captionTextMessage) },
        { "set_timing empty range", { { "op", "set_timing" }, { "id", captionID }, { "audioStart", 2 }, { "audioEnd", 2 } },
            { { "ok", false }, { "code", "command_failed" }, { "error", "invalidTimeRange" } } },
        { "set_timing negative start", { { "op", "set_timing" }, { "id", captionID }, { "audioStart", -1 }, { "audioEnd", 2 } },
            { { "ok", false }, { "code", "command_failed" }, { "error", "invalidTimeRange" } } },
        { "set_timing text end", { { "op", "set_timing" }, { "id", captionID }, { "audioStart", 1 }, { "audioEnd", "2" } },
            editFailed("audioEnd must be a finite JSON number") },
        { "show without visible", { { "op", "show" } }, editFailed("visible must be a JSON boolean") },
        { "show with 1", { { "op", "show" }, { "visible", 1 } }, editFailed("visible must be a JSON boolean") },
        { "accept with yes", { { "op", "accept_pending" }, { "pendingRecognitionId", recognitionID }, { "replaceManualEdits", "yes" } },
            editFailed("replaceManualEdits must be a JSON boolean") },
        { "add reads text before range", { { "op", "add" }, { "text", " " }, { "audioStart", 3 }, { "audioEnd", 1 } }, editFailed(captionTextMessage) },
        { "add reads range before recognition", { { "op", "add" }, { "text", "hi" }, { "audioStart", 3 }, { "audioEnd", 1 }, { "recognitionId", 4 } },
            { { "ok", false }, { "code", "command_failed" }, { "error", "invalidTimeRange" } } },
        { "add with bad recognition", { { "op", "add" }, { "text", "hi" }, { "audioStart", 1 }, { "audioEnd", 3 } },
            editFailed("recognitionId must be a UUID") },
    };
    handlers.hasEditor = false;
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        EXPECT_EQ(edited(testCase.request), testCase.expected);
    }
    EXPECT_TRUE(handlers.calls.empty());
}

TEST_F(CaptionCommandsTest, EachOpBuildsItsOperation)
{
    const auto id = *Uuid::fromString(captionID);
    const auto recognition = *Uuid::fromString(recognitionID);
    using Operation = CaptionOperation;
    struct Case {
        const char* name;
        json request;
        CaptionOperation expected;
    };
    const Case cases[] = {
        { "set_text keeps its spaces", { { "op", "set_text" }, { "id", captionID }, { "text", "  hello  " } }, { Operation::SetText { id, "  hello  " } } },
        { "set_timing", { { "op", "set_timing" }, { "id", captionID }, { "audioStart", 1 }, { "audioEnd", 2.5 } },
            { Operation::SetTiming { id, TranscriptTimeRange(1, 2.5) } } },
        { "split", { { "op", "split" }, { "offset", 3.0 }, { "id", captionID } }, { Operation::Split { id, { 3 }, std::nullopt } } },
        { "merge", { { "op", "merge" }, { "id", captionID } }, { Operation::Merge { id } } },
        { "remove", { { "op", "remove" }, { "id", captionID } }, { Operation::Delete { id } } },
        { "add", { { "op", "add" }, { "text", "new" }, { "audioStart", 0 }, { "audioEnd", 1 }, { "recognitionId", recognitionID } },
            { Operation::AddAudio { "new", TranscriptTimeRange(0, 1), recognition } } },
        { "show", { { "op", "show" }, { "visible", false } }, { Operation::Show { false } } },
        { "accept without flag", { { "op", "accept_pending" }, { "pendingRecognitionId", recognitionID } }, { Operation::AcceptPending { recognition, false } } },
        { "accept replacing", { { "op", "accept_pending" }, { "pendingRecognitionId", recognitionID }, { "replaceManualEdits", true } },
            { Operation::AcceptPending { recognition, true } } },
        { "discard", { { "op", "discard_pending" }, { "pendingRecognitionId", recognitionID } }, { Operation::DiscardPending { recognition } } },
    };
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        EXPECT_EQ(captionOperationArguments(testCase.request), testCase.expected);
    }
}

TEST_F(CaptionCommandsTest, AValidEditNeedsAnEditorAndAnswersTheProjectWithItsChange)
{
    const json merge { { "op", "merge" }, { "id", captionID } };
    handlers.hasEditor = false;
    EXPECT_EQ(edited(merge), (json { { "ok", false }, { "code", "no_editor" }, { "error", "no editor is open" }, { "reasonCode", "no_editor" } }));
    EXPECT_EQ(handlers.calls, (std::vector<std::string> { "automationEditorViewModel" }));

    handlers.hasEditor = true;
    const auto projectID = Uuid::random();
    const auto created = Uuid::random();
    CaptionChangeResult change(true, std::nullopt);
    change.affectedCaptionIDs = { *Uuid::fromString(captionID) };
    change.createdCaptionIDs = { created };
    const auto recognition = *Uuid::fromString(recognitionID);
    handlers.editResult = AutomationCaptionEditResult { "merge", change, recognition, std::nullopt,
        test::namedSnapshot(projectID, "Demo") };
    EXPECT_EQ(edited(merge),
        (json { { "ok", true }, { "projectId", projectID.string() }, { "project", AutomationProjectInfo::encode(test::namedSnapshot(projectID, "Demo")) }, { "op", "merge" }, { "changed", true },
            { "affectedCaptionIds", { "1F0E3C6A-8F52-4D7B-9C1E-2A3B4C5D6E7F" } }, { "createdCaptionIds", { created.string() } },
            { "recognitionId", recognitionID }, { "resolvedPendingRecognitionId", nullptr } }));

    handlers.editResult->op = "discard_pending";
    handlers.editResult->resolvedPendingRecognitionID = recognition;
    EXPECT_EQ(edited({ { "op", "discard_pending" }, { "pendingRecognitionId", recognitionID } })["resolvedPendingRecognitionId"], recognitionID);

    // The edit happened, so a snapshot that cannot be sent is an outcome to inspect.
    handlers.editResult->project.encodingFailure = "lost";
    EXPECT_EQ(edited(merge)["code"], "outcome_unknown");
}

TEST_F(CaptionCommandsTest, RefusalsOfTheEditorCarryTheirCaptionCodes)
{
    using Kind = CaptionOperationError::Kind;
    struct Case {
        Kind kind;
        const char* code;
    };
    const Case cases[] = {
        { Kind::noTranscript, "caption_no_transcript" },
        { Kind::unknownCaption, "caption_unknown" },
        { Kind::invalidTextOffset, "caption_invalid_edit" },
        { Kind::invalidTime, "caption_invalid_edit" },
        { Kind::blankText, "caption_invalid_edit" },
        { Kind::captionTooShort, "caption_invalid_edit" },
        { Kind::noNextCaption, "caption_invalid_edit" },
        { Kind::cannotMerge, "caption_invalid_edit" },
        { Kind::noAudio, "caption_invalid_edit" },
        { Kind::invalidCaption, "caption_invalid_edit" },
        { Kind::busy, "caption_busy" },
        { Kind::unfinishedInput, "caption_unfinished_input" },
        { Kind::staleDraft, "caption_stale" },
        { Kind::staleCaption, "caption_stale" },
        { Kind::manualEditsRequireReview, "caption_manual_edits_require_review" },
    };
    for (const auto& testCase : cases) {
        SCOPED_TRACE(std::string(rawValue(testCase.kind)));
        handlers.editError = std::make_exception_ptr(CaptionOperationError(testCase.kind));
        EXPECT_EQ(edited({ { "op", "merge" }, { "id", captionID } }),
            (json { { "ok", false }, { "code", testCase.code }, { "error", "Caption edit refused: " + std::string(rawValue(testCase.kind)) + "." } }));
    }
    handlers.editError = std::make_exception_ptr(AutomationCommandError::editFailed("caption edits require a video project"));
    EXPECT_EQ(edited({ { "op", "merge" }, { "id", captionID } }), editFailed("caption edits require a video project"));
}

TEST_F(CaptionCommandsTest, ExportNeedsAStringPathAndReportsAnUnknownOutcome)
{
    EXPECT_EQ(exported({ { "path", 42 } }), editFailed("SRT path is required"));
    EXPECT_EQ(exported(json::object()), editFailed("SRT path is required"));
    EXPECT_TRUE(handlers.calls.empty());

    handlers.exportError = std::make_exception_ptr(AutomationCommandError::editFailed("SRT export requires a bounded output path without control characters"));
    EXPECT_EQ(exported({ { "path", "" } }), editFailed("SRT export requires a bounded output path without control characters"));
    EXPECT_EQ(handlers.exportedPaths, (std::vector<std::string> { "" }));

    const auto projectID = Uuid::random();
    handlers.exportError = std::make_exception_ptr(AutomationCaptionExportUnknown(projectID, "/home/user/a.srt"));
    EXPECT_EQ(exported({ { "path", " ~/a.srt" } }),
        (json { { "ok", false }, { "code", "outcome_unknown" }, { "error", "The subtitle write outcome could not be confirmed." },
            { "details", "Do not retry captions.export. Inspect the exact output path and recover this operationId." },
            { "projectId", projectID.string() }, { "path", "/home/user/a.srt" } }));

    handlers.exportError = nullptr;
    handlers.exportResult = AutomationCaptionExportResult { projectID, "/home/user/a.srt", 12, 3 };
    EXPECT_EQ(exported({ { "path", "~/a.srt" } }),
        (json { { "ok", true }, { "projectId", projectID.string() }, { "path", "/home/user/a.srt" }, { "cueCount", 12 }, { "estimatedCueCount", 3 } }));
    EXPECT_EQ(handlers.exportedPaths.back(), "~/a.srt");

    handlers.hasEditor = false;
    EXPECT_EQ(exported({ { "path", "~/a.srt" } }), (json { { "ok", false }, { "code", "no_editor" }, { "error", "no editor is open" }, { "reasonCode", "no_editor" } }));
}

TEST_F(CaptionCommandsTest, TheRawExportPathKeepsItsSpacesAndRefusesBlanks)
{
    EXPECT_EQ(captionExportRawPath({ { "path", " /tmp/a b.srt " } }), " /tmp/a b.srt ");
    EXPECT_EQ(captionExportRawPath(json::object()), std::nullopt);
    EXPECT_EQ(captionExportRawPath({ { "path", 42 } }), std::nullopt);
    EXPECT_EQ(captionExportRawPath({ { "path", "" } }), std::nullopt);
    EXPECT_EQ(captionExportRawPath({ { "path", " \n" } }), std::nullopt);
}

TEST_F(CaptionCommandsTest, CaptionTextValidatorRefusesControlsAndCountsScalars)
{
    const auto refused = [](std::string_view text) {
        try {
            AutomationCommandHandlers::automationValidateCaptionText(text);
            return false;
        } catch (const AutomationCommandError& error) {
            return error.description() == captionTextMessage;
        }
    };
    EXPECT_FALSE(refused(std::string(512, 'a')));
    EXPECT_FALSE(refused(" \xc3\xa9t\xc3\xa9 "));
    EXPECT_TRUE(refused(std::string(513, 'a')));
    EXPECT_TRUE(refused("line\nbreak"));
    EXPECT_TRUE(refused("next\xc2\x85line"));
    EXPECT_TRUE(refused("\t \n"));
    EXPECT_TRUE(refused("bad \xff byte"));
}

}
}
