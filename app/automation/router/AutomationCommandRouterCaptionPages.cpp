#include "app/automation/router/AutomationCommandRouter.h"

#include "app/automation/AutomationCaptionJobRecord.h"

#include <limits>
#include <nlohmann/json.hpp>
#include <stdexcept>

namespace kestrovane::AutomationCommandRouter {

namespace {

using Record = AutomationCaptionJobRecord;
using FailureKind = AutomationCaptionReadback::Failure::Kind;

constexpr std::int64_t defaultCaptionPageLimit = 200;

struct PageFailureText {
    FailureKind kind;
    std::string_view code;
    std::string_view error;
};

constexpr PageFailureText pageFailureTexts[] = {
    { FailureKind::invalidPagination, "invalid_arguments", "invalid caption offset or limit" },
    { FailureKind::invalidTimeline, "caption_timing_unmappable", "caption timing cannot be mapped to this edit" },
    { FailureKind::entryTooLarge, "response_too_large", "one complete caption and its occurrences exceed the response limit" },
    { FailureKind::responseTooLarge, "response_too_large", "caption page exceeds the response limit" },
};

struct JobIdentity {
    Uuid projectID;
    Uuid jobID;
};

std::optional<Uuid> jobIdentityPart(const nlohmann::json& object, std::string_view key)
{
    const auto* value = member(object, key);
    if (!value || !value->is_string())
        return std::nullopt;
    return Uuid::fromString(value->get_ref<const std::string&>());
}

template<typename Value>
nlohmann::json nullable(const std::optional<Value>& value)
{
    return value ? nlohmann::json(*value) : nlohmann::json(nullptr);
}

struct JobFailureText {
    std::string_view code;
    std::string_view error;
};

// What a failed job says, by its failure code; a start that failed with any other code gets the
// general sentence.
constexpr JobFailureText jobFailureTexts[] = {
    { "caption_no_audio", "This recording has no audio to caption." },
    { "caption_no_speech", "No speech was found in this recording's sound." },
};
constexpr std::string_view jobNotStartedText = "Caption generation did not start or was cancelled.";

std::optional<std::string_view> jobFailureText(const std::optional<std::string>& code)
{
    for (const auto& row : jobFailureTexts) {
        if (code && *code == row.code)
            return row.error;
    }
    return std::nullopt;
}

// The job as its record reads now, after the start or the cancel request.
std::string jobReply(const Record& record, const JobIdentity& identity, bool starting)
{
    const auto state = record.state();
    const bool ok = !starting || (state != Record::State::failed && state != Record::State::cancelled);
    nlohmann::json reply { { "ok", ok }, { "projectId", identity.projectID.string() }, { "jobId", identity.jobID.string() },
        { "state", rawValue(state) }, { "runId", record.runID ? nlohmann::json(record.runID->string()) : nlohmann::json(nullptr) },
        { "progress", nullable(record.progress()) },
        { "disposition", record.disposition ? nlohmann::json(rawValue(*record.disposition)) : nlohmann::json(nullptr) },
        { "captionsEnabled", nullable(record.captionsEnabled) } };
    if (record.code)
        reply["code"] = *record.code;
    if (!ok) {
        reply["error"] = jobFailureText(record.code).value_or(jobNotStartedText);
        if (!record.code)
            reply["code"] = state == Record::State::cancelled ? "caption_cancelled" : "caption_generation_failed";
    } else if (state == Record::State::failed) {
        // A status or cancel answers for the job, not as its failure: the job's sentence goes beside its code.
        if (auto text = jobFailureText(record.code))
            reply["message"] = *text;
    }
    return json(reply);
}

std::string jobRefusal(AutomationCommandHandlers& handlers, const JobIdentity& identity, const std::exception_ptr& error)
{
    std::string code;
    try {
        std::rethrow_exception(error);
    } catch (const std::exception& refused) {
        code = handlers.captionJobFailureCode(refused);
    }
    return json({ { "ok", false }, { "code", code }, { "error", "Caption job request refused." }, { "projectId", identity.projectID.string() },
        { "jobId", identity.jobID.string() } });
}

// The reply of a job, or the refusal of what the handlers threw; a handler that cannot even name a
// refusal's code gets the generic failure reply.
template<typename Job>
std::string jobOutcome(AutomationCommandHandlers& handlers, const JobIdentity& identity, bool starting, Job job)
{
    try {
        std::shared_ptr<Record> record;
        try {
            record = job();
        } catch (...) {
            return jobRefusal(handlers, identity, std::current_exception());
        }
        if (!record)
            throw std::logic_error("the caption job has no record");
        return jobReply(*record, identity, starting);
    } catch (...) {
        return failure(std::current_exception());
    }
}

}

std::int64_t captionPageInteger(const nlohmann::json& object, std::string_view key, std::int64_t defaultValue, std::int64_t minimum,
    std::int64_t maximum)
{
    const auto* value = member(object, key);
    if (!value)
        return defaultValue;
    const auto integer = wholeNumber(*value);
    if (!integer || *integer < minimum || *integer > maximum)
        throw AutomationCommandError::editFailed(
            std::string(key) + " must be an integer from " + std::to_string(minimum) + " through " + std::to_string(maximum));
    return *integer;
}

std::string captionPageFailure(const AutomationCaptionReadback::Failure& failure)
{
    for (const auto& row : pageFailureTexts) {
        if (row.kind == failure.kind())
            return refusal(row.error, row.code);
    }
    return refusal(rawValue(failure.kind()), commandFailedCode);
}

void captionInspectionResponse(const nlohmann::json& object, AutomationCommandHandlers& handlers, Completion completion)
{
    std::int64_t offset = 0;
    std::int64_t limit = 0;
    try {
        offset = captionPageInteger(object, "offset", 0, 0, std::numeric_limits<std::int64_t>::max());
        limit = captionPageInteger(object, "limit", defaultCaptionPageLimit, 1, AutomationCaptionReadback::maximumLimit);
    } catch (...) {
        completion(failure(std::current_exception()));
        return;
    }
    handlers.automationCaptionPage(offset, limit, [completion = std::move(completion)](AutomationHandlerResult<AutomationCaptionReadback::Page> result) {
        try {
            // The read-back measured its page in this very encoding, so its size is the reply's.
            completion(AutomationCaptionReadback::encoded(AutomationCaptionReadback::json(result.take())));
        } catch (const AutomationCaptionReadback::Failure& refused) {
            completion(captionPageFailure(refused));
        } catch (...) {
            completion(failure(std::current_exception()));
        }
    });
}

void captionJobResponse(AutomationWireCommand command, const nlohmann::json& object, AutomationCommandHandlers& handlers, Completion completion)
{
    const auto projectID = jobIdentityPart(object, "projectId");
    const auto jobID = jobIdentityPart(object, "jobId");
    if (!projectID || !jobID) {
        completion(json({ { "ok", false }, { "code", "caption_job_unknown" }, { "error", "projectId and jobId must be UUIDs." } }));
        return;
    }
    const JobIdentity identity { *projectID, *jobID };
    if (command == AutomationWireCommand::captionsGenerate) {
        handlers.automationStartCaptionJob(identity.projectID, identity.jobID,
            [&handlers, identity, completion = std::move(completion)](AutomationHandlerResult<std::shared_ptr<Record>> result) mutable {
                completion(jobOutcome(handlers, identity, true, [&] { return result.take(); }));
            });
        return;
    }
    completion(jobOutcome(handlers, identity, false, [&] {
        auto record = handlers.automationCaptionJob(identity.projectID, identity.jobID);
        if (record && command == AutomationWireCommand::captionsCancel)
            record->cancel();
        return record;
    }));
}

}
