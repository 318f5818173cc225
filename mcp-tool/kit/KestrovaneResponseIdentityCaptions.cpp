#include "mcp-tool/kit/KestrovaneResponseIdentity.h"

#include "mcp-tool/kit/KestrovaneResponseFields.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <optional>
#include <set>
#include <utility>
#include <vector>

namespace kestrovane::mcp::KestrovaneResponseIdentity {

namespace {

using Code = KestrovaneBridgeError::Code;
using Request = KestrovaneToolRequest;
using Purpose = AutomationFilePathPurpose;
using namespace KestrovaneResponseFields;

// What each caption edit must report: how many captions it touched and made, and whether it may
// report that nothing changed (an edit to the same text, timing or visibility).
struct CaptionEditShape {
    std::string_view op;
    std::size_t affected;
    std::size_t created;
    bool mayBeUnchanged;
};

constexpr std::array<CaptionEditShape, 9> captionEditShapes { {
    { "set_text", 1, 0, true },
    { "set_timing", 1, 0, true },
    { "remove", 1, 0, false },
    { "split", 1, 1, false },
    { "merge", 2, 0, false },
    { "add", 0, 1, false },
    { "show", 0, 0, true },
    { "accept_pending", 0, 0, false },
    { "discard_pending", 0, 0, false },
} };

const CaptionEditShape* captionEditShape(std::string_view op)
{
    const auto found = std::ranges::find(captionEditShapes, op, &CaptionEditShape::op);
    return found == captionEditShapes.end() ? nullptr : &*found;
}

// A list of caption identifiers, in order; nothing for anything but an array of distinct UUID strings.
std::optional<std::vector<Uuid>> captionIDs(const AutomationJSONValue* value)
{
    if (!value || !value->array())
        return std::nullopt;
    std::vector<Uuid> ids;
    std::set<Uuid> seen;
    for (const AutomationJSONValue& element : *value->array()) {
        const std::optional<Uuid> id = uuidOf(&element);
        if (!id || !seen.insert(*id).second)
            return std::nullopt;
        ids.push_back(*id);
    }
    return ids;
}

// The reply's project snapshot's caption summary.
const Fields* snapshotCaptions(const Fields& reply)
{
    const Fields* project = objectAt("project", reply);
    return project ? objectAt("captions", *project) : nullptr;
}

bool isPendingCandidateResolution(std::string_view op)
{
    return op == "accept_pending" || op == "discard_pending";
}

bool pendingResolutionHolds(const Fields& reply, const Fields& request, std::string_view op, Mode mode)
{
    const std::optional<Uuid> resolved = uuidAt("resolvedPendingRecognitionId", reply);
    const Fields* captions = snapshotCaptions(reply);
    if (!resolved || !captions || !isFalse("pendingRecognition", *captions) || !isNull("pendingRecognitionId", *captions))
        return false;
    if (mode == Mode::live && uuidAt("pendingRecognitionId", request) != resolved)
        return false;
    // An accepted candidate becomes the adopted recognition; a discarded one leaves the old one.
    return (uuidAt("recognitionId", reply) == resolved) == (op == "accept_pending");
}

bool captionEditHolds(const Fields& reply, const Fields& request, Mode mode)
{
    const std::string* op = string("op", reply);
    const AutomationJSONValue* changed = member("changed", reply);
    if (!op || !changed || !changed->boolean() || !uuidAt("recognitionId", reply))
        return false;
    const std::optional<std::vector<Uuid>> affected = captionIDs(member("affectedCaptionIds", reply));
    const std::optional<std::vector<Uuid>> created = captionIDs(member("createdCaptionIds", reply));
    if (!affected || !created || std::ranges::any_of(*created, [&](const Uuid& id) { return std::ranges::find(*affected, id) != affected->end(); }))
        return false;
    const std::string* askedOp = string("op", request);
    if (mode == Mode::live && (!askedOp || *askedOp != *op))
        return false;
    const CaptionEditShape* shape = captionEditShape(*op);
    if (!shape || affected->size() != shape->affected || created->size() != shape->created || (!shape->mayBeUnchanged && !*changed->boolean()))
        return false;
    // Merge lists the kept caption first and split its retained first half: the caption the caller named.
    if (mode == Mode::live && !affected->empty() && uuidAt("id", request) != affected->front())
        return false;
    if (mode == Mode::live && affected->empty() && *op == "add" && uuidAt("recognitionId", request) != uuidAt("recognitionId", reply))
        return false;
    if (isPendingCandidateResolution(*op) ? !pendingResolutionHolds(reply, request, *op, mode) : !isNull("resolvedPendingRecognitionId", reply))
        return false;
    if (mode == Mode::live && *op == "show") {
        const AutomationJSONValue* visible = member("visible", request);
        const Fields* captions = snapshotCaptions(reply);
        const AutomationJSONValue* enabled = captions ? member("enabled", *captions) : nullptr;
        return visible && visible->boolean() && enabled && enabled->boolean() == visible->boolean();
    }
    return true;
}

bool cueCountsHold(const Fields& reply)
{
    const std::optional<double> cues = integralAt("cueCount", reply);
    const std::optional<double> estimated = integralAt("estimatedCueCount", reply);
    return cues && *cues >= 0 && estimated && *estimated >= 0 && *estimated <= *cues;
}

// The job's every member must agree with its state.
constexpr std::array<std::string_view, 6> captionJobStates { "preparing", "generating", "cancelling", "completed", "failed", "cancelled" };

[[noreturn]] void refuseCaptionJob(const Request& request, const char* message)
{
    throw invalidSuccess(request, message);
}

void requireCaptionJobProgress(const Fields& job, const std::string& state, const Request& request)
{
    const AutomationJSONValue& progress = job.at("progress");
    if (progress.isNull())
        return;
    if (!progress.number())
        refuseCaptionJob(request, "Caption progress must be finite or null.");
    const double fraction = *progress.number();
    const bool running = (state == "generating" || state == "cancelling") && !job.at("runId").isNull();
    if (!std::isfinite(fraction) || fraction < 0 || fraction > 1 || !running)
        refuseCaptionJob(request, "Caption job progress is invalid for its state.");
}

void requireCaptionJobInstallation(const Fields& job, const std::string& state, const Request& request)
{
    if (state != "completed") {
        if (!job.at("disposition").isNull() || !job.at("captionsEnabled").isNull())
            refuseCaptionJob(request, "Uncompleted caption job invented an installation result.");
        return;
    }
    const std::string* disposition = string("disposition", job);
    const bool captured = !job.at("runId").isNull() && disposition && (*disposition == "adopted" || *disposition == "staged")
        && job.at("captionsEnabled").boolean() && job.at("progress").isNull() && isTrue("ok", job);
    if (!captured)
        refuseCaptionJob(request, "Completed caption job omitted its captured installation result.");
    // The first recognition a project adopts is what turns its captions on.
    if (*disposition == "adopted" && !isTrue("captionsEnabled", job))
        refuseCaptionJob(request, "First caption adoption must enable captions.");
}

void requireCaptionJobOutcome(const Fields& job, const std::string& state, const Request& request)
{
    if (state == "preparing" && !job.at("runId").isNull())
        refuseCaptionJob(request, "Preparing caption job already has a runId.");
    if (state == "generating" && job.at("runId").isNull())
        refuseCaptionJob(request, "Generating caption job lost its runId.");
    if (state != "failed" && state != "cancelled") {
        if (!isTrue("ok", job))
            refuseCaptionJob(request, "Active caption job cannot report a start failure.");
        return;
    }
    const std::string* code = string("code", job);
    const bool named = code && (code->starts_with("caption_") || *code == "project_not_open" || *code == "project_opening");
    if (!named || !job.at("progress").isNull())
        refuseCaptionJob(request, "Terminal caption failure omitted its code.");
    // Only the start reports its own job's end as its failure; status and cancel report the job.
    if (request.command == AutomationWireCommand::captionsGenerate && !isFalse("ok", job))
        refuseCaptionJob(request, "Caption start cannot report a failed job as success.");
}

// Two members of an object as a range of seconds, when both are finite and 0 <= start < end.
std::optional<std::pair<double, double>> secondsRange(const Fields& fields, std::string_view start, std::string_view end)
{
    const std::optional<double> from = finiteNumberAt(start, fields);
    const std::optional<double> to = finiteNumberAt(end, fields);
    if (!from || !to || *from < 0 || *from >= *to)
        return std::nullopt;
    return std::pair(*from, *to);
}

// A caption's occurrences may round its audio range by this much on either side.
constexpr double captionTimingTolerance = 0.000001;

bool occurrenceHolds(const AutomationJSONValue& element, const std::pair<double, double>& captionAudio)
{
    const Fields* occurrence = element.object();
    if (!occurrence || !uuidAt("clipId", *occurrence))
        return false;
    const auto audio = secondsRange(*occurrence, "audioStart", "audioEnd");
    return audio && audio->first >= captionAudio.first - captionTimingTolerance && audio->second <= captionAudio.second + captionTimingTolerance
        && secondsRange(*occurrence, "sourceStart", "sourceEnd") && secondsRange(*occurrence, "timelineStart", "timelineEnd");
}

bool pageCaptionHolds(const AutomationJSONValue& element, std::set<Uuid>& seen)
{
    const Fields* caption = element.object();
    if (!caption)
        return false;
    const std::optional<Uuid> id = uuidAt("id", *caption);
    const auto audio = secondsRange(*caption, "audioStart", "audioEnd");
    const AutomationJSONValue* occurrences = member("occurrences", *caption);
    if (!id || !seen.insert(*id).second || !string("text", *caption) || !audio || !occurrences || !occurrences->array())
        return false;
    return std::ranges::all_of(*occurrences->array(), [&](const AutomationJSONValue& occurrence) { return occurrenceHolds(occurrence, *audio); });
}

// The request's value of a paging member, or its default when it named none; nothing for a non-number.
std::optional<double> requestedPaging(std::string_view key, const Fields& request, double byDefault)
{
    const AutomationJSONValue* value = member(key, request);
    return value ? value->number() : std::optional(byDefault);
}

bool pendingRecognitionHolds(const Fields& page)
{
    const AutomationJSONValue* pending = member("pendingRecognition", page);
    if (!pending || !pending->boolean())
        return false;
    if (!*pending->boolean())
        return isNull("pendingRecognitionId", page);
    const std::optional<Uuid> candidate = uuidAt("pendingRecognitionId", page);
    const std::optional<Uuid> adopted = uuidAt("recognitionId", page);
    return candidate && adopted && candidate != adopted;
}

bool paginationHolds(const Fields& page, double offset, double total, std::size_t count)
{
    if (offset >= total)
        return count == 0 && isNull("nextOffset", page);
    const double end = offset + static_cast<double>(count);
    if (count == 0 || end > total)
        return false;
    if (end == total)
        return isNull("nextOffset", page);
    return integralAt("nextOffset", page) == end;
}

bool captionPageHolds(const Fields& page, const Fields& request)
{
    const std::optional<double> offset = integralAt("offset", page);
    const std::optional<double> total = integralAt("total", page);
    const std::optional<double> limit = integralAt("limit", page);
    if (!offset || *offset < 0 || !total || *total < 0 || !limit || *limit < 1 || *limit > 500)
        return false;
    if (requestedPaging("offset", request, 0) != offset || requestedPaging("limit", request, 200) != limit)
        return false;
    const AutomationJSONValue* captions = member("captions", page);
    if (!captions || !captions->array() || static_cast<double>(captions->array()->size()) > *limit)
        return false;
    if (!pendingRecognitionHolds(page))
        return false;
    if (!uuidAt("recognitionId", page) && !(*total == 0 && isNull("recognitionId", page)))
        return false;
    if (!paginationHolds(page, *offset, *total, captions->array()->size()))
        return false;
    std::set<Uuid> seen;
    return std::ranges::all_of(*captions->array(), [&](const AutomationJSONValue& caption) { return pageCaptionHolds(caption, seen); });
}

}

void requireCaptionEditResult(const Fields& fields, const Request& request, Mode mode)
{
    if (!captionEditHolds(fields, fieldsOf(request.payload), mode))
        throw invalidForMode(mode, "Caption edit returned invalid action or caption identities.",
            "Do not retry the mutation. Recover its operationId and inspect the exact caption document.");
}

void requireCaptionExportResult(const Fields& fields, const Request& request)
{
    const std::string* requested = string("path", fieldsOf(request.payload));
    const std::string* path = string("path", fields);
    if (!requested || !path || !isBoundedCanonicalAbsolutePath(*path, Purpose::general) || !cueCountsHold(fields))
        throw KestrovaneBridgeError(Code::outcomeUnknown, "SRT export returned an invalid output path or cue counts.",
            "Do not retry captions.export. Recover its operationId and inspect the exact output path.");
    requireMatchingPath("path", *requested, Purpose::general, AutomationJSONValue(Fields { { "path", *path } }));
}

void requireCaptionJobResult(const Request& request, const AutomationJSONValue& response)
{
    const Fields* job = response.object();
    const std::string* state = job ? string("state", *job) : nullptr;
    const bool bounded = state && std::ranges::find(captionJobStates, std::string_view(*state)) != captionJobStates.end()
        && std::ranges::all_of(std::initializer_list<const char*> { "runId", "progress", "disposition", "captionsEnabled" },
            [&](const char* key) { return job->contains(key); });
    if (!bounded)
        refuseCaptionJob(request, "Caption job response omitted its bounded lifecycle state.");
    const AutomationJSONValue& runID = job->at("runId");
    if (!runID.isNull() && !uuidOf(&runID))
        refuseCaptionJob(request, "Caption runId must be a UUID or null.");
    requireCaptionJobProgress(*job, *state, request);
    requireCaptionJobInstallation(*job, *state, request);
    requireCaptionJobOutcome(*job, *state, request);
}

void requireCaptionPage(const Fields& fields, const Request& request)
{
    if (!captionPageHolds(fields, fieldsOf(request.payload)))
        throw KestrovaneBridgeError(Code::invalidResponse, "The caption page has invalid pagination or timing identity.");
}

}
