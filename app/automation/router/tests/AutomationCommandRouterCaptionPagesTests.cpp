#include "app/automation/router/AutomationCommandRouter.h"
#include "app/automation/router/wire/tests/RecordingCommandHandlers.h"

#include "app/model/captions/TranscriptRecognitionCandidate.h"

#include <gtest/gtest.h>

namespace kestrovane::automationCommandRouterCaptionPagesTests {
namespace {

using namespace AutomationCommandRouter;
using nlohmann::json;
using test::editFailed;
using test::RecordingCommandHandlers;
using test::replyOf;
using Record = AutomationCaptionJobRecord;

const std::string projectIdText = "7C3C8F9A-1B2D-4E5F-8A9B-0C1D2E3F4A5B";
const Uuid projectID = *Uuid::fromString(projectIdText);
const std::string jobText = "1F0E3C6A-8F52-4D7B-9C1E-2A3B4C5D6E7F";

// Seven one-second captions over one ten-second clip, paged by the real read-back.
struct CaptionPagesTest : ::testing::Test {
    RecordingCommandHandlers handlers;
    std::optional<TranscriptDocument> transcript;
    std::vector<Clip> clips { { .id = Uuid::random(), .startTime = 0, .endTime = 10, .sourceStart = 0, .sourceEnd = 10, .availableStart = 0,
        .availableEnd = 10, .speedMultiplier = 1 } };
    std::int64_t budget = 16'777'215;

    CaptionPagesTest()
    {
        std::vector<TranscriptSegment> segments;
        for (int index = 0; index < 7; ++index)
            segments.push_back({ Uuid::random(), TranscriptTimeRange(index, index + 1), "caption " + std::to_string(index) });
        const TranscriptSource source(projectID, { 1 }, std::nullopt, std::nullopt);
        transcript.emplace(TranscriptRecognitionCandidate(TranscriptRecognition(Uuid::random(), source,
            TranscriptAudioMap({ { TranscriptTimeRange(0, 100), TranscriptTimeRange(0, 100) } }), "whisper.cpp", "base", "en", std::move(segments))));
        handlers.captionPage = [this](std::int64_t offset, std::int64_t limit) {
            return AutomationCaptionReadback::page(projectID, transcript, clips, offset, limit, budget);
        };
    }

    std::string inspectedText(const json& request)
    {
        return replyOf([&](Completion completion) { captionInspectionResponse(request, handlers, std::move(completion)); });
    }
    json inspected(const json& request) { return json::parse(inspectedText(request)); }
    json job(AutomationWireCommand command, const json& request)
    {
        return json::parse(replyOf([&](Completion completion) { captionJobResponse(command, request, handlers, std::move(completion)); }));
    }
};

TEST_F(CaptionPagesTest, PagingArgumentsAreWholeNumbersInRange)
{
    const std::string limitMessage = "limit must be an integer from 1 through 500";
    const std::string offsetMessage = "offset must be an integer from 0 through 9223372036854775807";
    struct Case {
        const char* name;
        json request;
        std::optional<std::pair<std::int64_t, std::int64_t>> read;
        std::optional<std::string> error;
    };
    const Case cases[] = {
        { "defaults", json::object(), std::pair<std::int64_t, std::int64_t>(0, 200), std::nullopt },
        { "limit 2.0", { { "limit", 2.0 } }, std::pair<std::int64_t, std::int64_t>(0, 2), std::nullopt },
        { "limit 500", { { "offset", 3 }, { "limit", 500 } }, std::pair<std::int64_t, std::int64_t>(3, 500), std::nullopt },
        { "largest offset", { { "offset", 9223372036854775807LL } }, std::pair<std::int64_t, std::int64_t>(9223372036854775807LL, 200), std::nullopt },
        { "limit as text", { { "limit", "5" } }, std::nullopt, limitMessage },
        { "limit true", { { "limit", true } }, std::nullopt, limitMessage },
        { "limit null", { { "limit", nullptr } }, std::nullopt, limitMessage },
        { "limit 0", { { "limit", 0 } }, std::nullopt, limitMessage },
        { "limit 501", { { "limit", 501 } }, std::nullopt, limitMessage },
        { "limit 2.5", { { "limit", 2.5 } }, std::nullopt, limitMessage },
        { "offset -1", { { "offset", -1 } }, std::nullopt, offsetMessage },
        { "offset 1e30", { { "offset", 1e30 } }, std::nullopt, offsetMessage },
        { "offset past 64 bits", { { "offset", 9223372036854775808ULL } }, std::nullopt, offsetMessage },
        { "offset read first", { { "offset", -1 }, { "limit", 0 } }, std::nullopt, offsetMessage },
    };
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        handlers.captionPageRequests.clear();
        const auto reply = inspected(testCase.request);
        if (testCase.error) {
            EXPECT_EQ(reply, editFailed(*testCase.error));
            EXPECT_TRUE(handlers.captionPageRequests.empty());
            continue;
        }
        ASSERT_EQ(handlers.captionPageRequests.size(), 1u);
        EXPECT_EQ(handlers.captionPageRequests[0], *testCase.read);
    }
}

TEST_F(CaptionPagesTest, ThePageIsTheReadBacksEncoding)
{
    const auto text = inspectedText({ { "offset", 5 } });
    EXPECT_EQ(text, AutomationCaptionReadback::encoded(AutomationCaptionReadback::json(handlers.captionPage(5, 200))));
    EXPECT_NE(text.find(R"("nextOffset":null)"), std::string::npos);
    const auto reply = json::parse(text);
    EXPECT_EQ(reply["captions"].size(), 2u);
    EXPECT_EQ(reply["captions"][0]["text"], "caption 5");
    EXPECT_EQ(json::parse(inspectedText({ { "limit", 2 } }))["nextOffset"], 2);
}

TEST_F(CaptionPagesTest, FailuresHaveTheirOwnReplies)
{
    budget = 10;
    EXPECT_EQ(inspected(json::object()), (json { { "ok", false }, { "code", "response_too_large" }, { "error", "caption page exceeds the response limit" } }));
    budget = 16'777'215;
    clips.push_back(clips.front());
    EXPECT_EQ(inspected(json::object()), (json { { "ok", false }, { "code", "caption_timing_unmappable" }, { "error", "caption timing cannot be mapped to this edit" } }));
    EXPECT_EQ(captionPageFailure(AutomationCaptionReadback::Failure(AutomationCaptionReadback::Failure::Kind::invalidPagination)),
        R"({"code":"invalid_arguments","error":"invalid caption offset or limit","ok":false})");
    EXPECT_EQ(json::parse(captionPageFailure(AutomationCaptionReadback::Failure(AutomationCaptionReadback::Failure::Kind::entryTooLarge))),
        (json { { "ok", false }, { "code", "response_too_large" }, { "error", "one complete caption and its occurrences exceed the response limit" } }));

    handlers.hasEditor = false;
    EXPECT_EQ(inspected(json::object()), (json { { "ok", false }, { "code", "no_editor" }, { "error", "no editor is open" }, { "reasonCode", "no_editor" } }));
}

TEST_F(CaptionPagesTest, TextThatIsNotUtf8FailsWholeAndNeverCrashes)
{
    handlers.captionPage = [](std::int64_t, std::int64_t) {
        AutomationCaptionReadback::Page page;
        page.projectId = projectIdText;
        page.captions.push_back({ "ID", "caf\xc3", 0, 1, {} });
        return page;
    };
    const auto reply = inspected(json::object());
    EXPECT_EQ(reply["ok"], false);
    EXPECT_NE(reply["error"].get<std::string>().find("UTF-8"), std::string::npos);
    EXPECT_FALSE(reply.contains("captions"));
}

json jobRequest(const std::string& jobID = jobText)
{
    return { { "projectId", projectIdText }, { "jobId", jobID } };
}

json jobReply(json members)
{
    json reply { { "ok", true }, { "projectId", projectIdText }, { "jobId", jobText }, { "runId", nullptr }, { "progress", nullptr },
        { "disposition", nullptr }, { "captionsEnabled", nullptr } };
    reply.update(members);
    return reply;
}

TEST_F(CaptionPagesTest, JobIdentitiesMustBeUuids)
{
    const json refused { { "ok", false }, { "code", "caption_job_unknown" }, { "error", "projectId and jobId must be UUIDs." } };
    const json requests[] = { json::object(), { { "projectId", "project" }, { "jobId", jobText } }, { { "projectId", projectIdText }, { "jobId", 4 } },
        { { "projectId", projectIdText } } };
    for (const auto& request : requests) {
        for (const auto command : { AutomationWireCommand::captionsGenerate, AutomationWireCommand::captionsStatus, AutomationWireCommand::captionsCancel }) {
            SCOPED_TRACE(request.dump() + " " + std::string(rawValue(command)));
            EXPECT_EQ(job(command, request), refused);
        }
    }
    EXPECT_TRUE(handlers.calls.empty());
}

TEST_F(CaptionPagesTest, JobsStartAndArePolledAndCancelled)
{
    using enum AutomationWireCommand;
    EXPECT_EQ(job(captionsGenerate, { { "projectId", projectIdText }, { "jobId", "1f0e3c6a-8f52-4d7b-9c1e-2a3b4c5d6e7f" } }),
        jobReply({ { "state", "preparing" } }));
    EXPECT_EQ(job(captionsStatus, jobRequest()), jobReply({ { "state", "preparing" } }));
    EXPECT_EQ(job(captionsCancel, jobRequest()), jobReply({ { "state", "cancelling" } }));

    // A second start with the same id leaves the first job alone.
    EXPECT_EQ(job(captionsGenerate, jobRequest()),
        (json { { "ok", false }, { "code", "caption_job_consumed" }, { "error", "Caption job request refused." }, { "projectId", projectIdText },
            { "jobId", jobText } }));
    EXPECT_EQ(job(captionsStatus, jobRequest())["state"], "cancelling");

    // Another project's status does not see the job.
    const auto other = Uuid::random().string();
    EXPECT_EQ(job(captionsStatus, { { "projectId", other }, { "jobId", jobText } }),
        (json { { "ok", false }, { "code", "caption_job_unknown" }, { "error", "Caption job request refused." }, { "projectId", other }, { "jobId", jobText } }));
}

TEST_F(CaptionPagesTest, ACompletedJobIsLeftAsItIsByACancel)
{
    using enum AutomationWireCommand;
    handlers.captionJobStart = [](Record& record) {
        record.finish({ TranscriptGenerationOutcome::Installed { TranscriptGenerationDisposition::staged, true } });
    };
    const auto completed = jobReply({ { "state", "completed" }, { "disposition", "staged" }, { "captionsEnabled", true } });
    EXPECT_EQ(job(captionsGenerate, jobRequest()), completed);
    EXPECT_EQ(job(captionsCancel, jobRequest()), completed);
}

TEST_F(CaptionPagesTest, AStartThatFailsAtOnceSaysSoWithItsCode)
{
    using enum AutomationWireCommand;
    handlers.captionJobStart = [](Record& record) { record.finish({ TranscriptGenerationOutcome::Failed { "caption_no_audio" } }); };
    EXPECT_EQ(job(captionsGenerate, jobRequest()),
        jobReply({ { "ok", false }, { "state", "failed" }, { "code", "caption_no_audio" }, { "error", "This recording has no audio to caption." } }));
    // A status of the same job is a successful reply, with the job's sentence beside its code.
    EXPECT_EQ(job(captionsStatus, jobRequest()),
        jobReply({ { "state", "failed" }, { "code", "caption_no_audio" }, { "message", "This recording has no audio to caption." } }));

    handlers.captionJobStart = [](Record& record) { record.cancel(); record.finish({ TranscriptGenerationOutcome::Cancelled { TranscriptGenerationCancellation::user } }); };
    const auto cancelled = job(captionsGenerate, jobRequest(Uuid::random().string()));
    EXPECT_EQ(cancelled["ok"], false);
    EXPECT_EQ(cancelled["state"], "cancelled");
    EXPECT_EQ(cancelled["code"], "caption_cancelled");
}

TEST_F(CaptionPagesTest, ABuildWithoutCaptionJobsSaysSo)
{
    AutomationCommandHandlers base;
    const auto reply = json::parse(replyOf(
        [&](Completion completion) { captionJobResponse(AutomationWireCommand::captionsStatus, jobRequest(), base, std::move(completion)); }));
    EXPECT_EQ(reply, editFailed("captionJobFailureCode is not available in this build"));
}

}
}
