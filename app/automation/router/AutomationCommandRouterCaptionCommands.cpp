#include "app/automation/router/AutomationCommandRouter.h"

#include "app/model/captions/CaptionOperationError.h"
#include "platform/text/TextTrimming.h"

#include <cmath>
#include <limits>
#include <nlohmann/json.hpp>

namespace kestrovane::AutomationCommandRouter {

namespace {

using Operation = CaptionOperation;
using ErrorKind = CaptionOperationError::Kind;

AutomationCommandError keyError(std::string_view key, std::string_view sentence)
{
    return AutomationCommandError::editFailed(std::string(key) + std::string(sentence));
}

// The caption readers are strict: a Boolean is no number and a number no Boolean.
Uuid uuid(const nlohmann::json& object, std::string_view key)
{
    const auto* value = member(object, key);
    if (value && value->is_string()) {
        if (auto id = Uuid::fromString(value->get_ref<const std::string&>()))
            return *id;
    }
    throw keyError(key, " must be a UUID");
}

double finiteNumber(const nlohmann::json& object, std::string_view key)
{
    const auto* value = member(object, key);
    if (value && value->is_number()) {
        const auto number = value->get<double>();
        if (std::isfinite(number))
            return number;
    }
    throw keyError(key, " must be a finite JSON number");
}

bool flag(const nlohmann::json& object, std::string_view key, std::optional<bool> fallback = std::nullopt)
{
    const auto* value = member(object, key);
    if (value && value->is_boolean())
        return value->get<bool>();
    if (!value && fallback)
        return *fallback;
    throw keyError(key, " must be a JSON boolean");
}

// Passed on untrimmed: the editor keeps the text as written.
std::string text(const nlohmann::json& object)
{
    const auto* value = member(object, "text");
    if (!value || !value->is_string())
        throw AutomationCommandError::editFailed("text is required");
    const auto& caption = value->get_ref<const std::string&>();
    AutomationCommandHandlers::automationValidateCaptionText(caption);
    return caption;
}

TranscriptTimeRange range(const nlohmann::json& object)
{
    const auto start = finiteNumber(object, "audioStart");
    const auto end = finiteNumber(object, "audioEnd");
    return TranscriptTimeRange(start, end);
}

CaptionTextOffset splitOffset(const nlohmann::json& object)
{
    const auto offset = finiteNumber(object, "offset");
    // 2^63 itself is out of range; every double below it converts exactly.
    constexpr double limit = 9'223'372'036'854'775'808.0;
    if (offset != std::floor(offset) || offset <= 0 || offset >= limit)
        throw AutomationCommandError::editFailed("offset must be a positive grapheme integer");
    return { static_cast<std::int64_t>(offset) };
}

struct OperationRow {
    std::string_view op;
    Operation (*read)(const nlohmann::json&);
};

constexpr OperationRow operationRows[] = {
    { "set_text", [](const nlohmann::json& o) { auto id = uuid(o, "id"); return Operation { Operation::SetText { id, text(o) } }; } },
    { "set_timing", [](const nlohmann::json& o) { auto id = uuid(o, "id"); return Operation { Operation::SetTiming { id, range(o) } }; } },
    { "split", [](const nlohmann::json& o) { auto offset = splitOffset(o); return Operation { Operation::Split { uuid(o, "id"), offset, std::nullopt } }; } },
    { "merge", [](const nlohmann::json& o) { return Operation { Operation::Merge { uuid(o, "id") } }; } },
    { "remove", [](const nlohmann::json& o) { return Operation { Operation::Delete { uuid(o, "id") } }; } },
    { "add",
        [](const nlohmann::json& o) {
            auto caption = text(o);
            auto audioRange = range(o);
            return Operation { Operation::AddAudio { std::move(caption), audioRange, uuid(o, "recognitionId") } };
        } },
    { "show", [](const nlohmann::json& o) { return Operation { Operation::Show { flag(o, "visible") } }; } },
    { "accept_pending",
        [](const nlohmann::json& o) {
            auto id = uuid(o, "pendingRecognitionId");
            return Operation { Operation::AcceptPending { id, flag(o, "replaceManualEdits", false) } };
        } },
    { "discard_pending", [](const nlohmann::json& o) { return Operation { Operation::DiscardPending { uuid(o, "pendingRecognitionId") } }; } },
};

struct RefusalRow {
    ErrorKind kind;
    std::string_view code;
};

constexpr RefusalRow refusalRows[] = {
    { ErrorKind::noTranscript, "caption_no_transcript" },
    { ErrorKind::unknownCaption, "caption_unknown" },
    { ErrorKind::invalidTextOffset, "caption_invalid_edit" },
    { ErrorKind::invalidTime, "caption_invalid_edit" },
    { ErrorKind::blankText, "caption_invalid_edit" },
    { ErrorKind::captionTooShort, "caption_invalid_edit" },
    { ErrorKind::noNextCaption, "caption_invalid_edit" },
    { ErrorKind::cannotMerge, "caption_invalid_edit" },
    { ErrorKind::noAudio, "caption_invalid_edit" },
    { ErrorKind::invalidCaption, "caption_invalid_edit" },
    { ErrorKind::busy, "caption_busy" },
    { ErrorKind::unfinishedInput, "caption_unfinished_input" },
    { ErrorKind::staleDraft, "caption_stale" },
    { ErrorKind::staleCaption, "caption_stale" },
    { ErrorKind::manualEditsRequireReview, "caption_manual_edits_require_review" },
};

std::string_view refusalCode(ErrorKind kind)
{
    for (const auto& row : refusalRows) {
        if (row.kind == kind)
            return row.code;
    }
    return "caption_invalid_edit";
}

nlohmann::json idTexts(const std::vector<Uuid>& ids)
{
    auto texts = nlohmann::json::array();
    for (const auto& id : ids)
        texts.push_back(id.string());
    return texts;
}

nlohmann::json editExtras(const AutomationCaptionEditResult& result)
{
    return { { "op", result.op }, { "changed", result.change.changed() }, { "affectedCaptionIds", idTexts(result.change.affectedCaptionIDs) },
        { "createdCaptionIds", idTexts(result.change.createdCaptionIDs) }, { "recognitionId", result.recognitionID.string() },
        { "resolvedPendingRecognitionId",
            result.resolvedPendingRecognitionID ? nlohmann::json(result.resolvedPendingRecognitionID->string()) : nlohmann::json(nullptr) } };
}

nlohmann::json exportReply(const AutomationCaptionExportResult& result)
{
    return { { "ok", true }, { "projectId", result.projectID.string() }, { "path", result.path }, { "cueCount", result.cueCount },
        { "estimatedCueCount", result.estimatedCueCount } };
}

// Runs the caption step once the editor is known; every error becomes the caption failure reply.
template<typename Step>
void withEditor(AutomationCommandHandlers& handlers, Completion completion, Step step)
{
    handlers.automationEditorViewModel([completion = std::move(completion), step = std::move(step)](AutomationHandlerResult<EditorViewModel*> outcome) mutable {
        try {
            auto* editor = outcome.take();
            if (!editor)
                throw AutomationCommandError::noEditor();
            completion(step(*editor));
        } catch (...) {
            completion(captionCommandFailure(std::current_exception()));
        }
    });
}

}

CaptionOperation captionOperationArguments(const nlohmann::json& object)
{
    const auto* op = member(object, "op");
    if (op && op->is_string()) {
        for (const auto& row : operationRows) {
            if (row.op == op->get_ref<const std::string&>())
                return row.read(object);
        }
    }
    throw AutomationCommandError::editFailed("unknown caption op");
}

std::string captionCommandFailure(const std::exception_ptr& error)
{
    try {
        std::rethrow_exception(error);
    } catch (const AutomationCaptionExportUnknown& unknown) {
        return json({ { "ok", false }, { "code", "outcome_unknown" }, { "error", "The subtitle write outcome could not be confirmed." },
            { "details", "Do not retry captions.export. Inspect the exact output path and recover this operationId." },
            { "projectId", unknown.projectID().string() }, { "path", unknown.path() } });
    } catch (const CaptionOperationError& refused) {
        return json({ { "ok", false }, { "code", refusalCode(refused.kind()) },
            { "error", "Caption edit refused: " + std::string(rawValue(refused.kind())) + "." } });
    } catch (...) {
        return failure(std::current_exception());
    }
}

void captionEditResponse(const nlohmann::json& object, AutomationCommandHandlers& handlers, Completion completion)
{
    // Arguments first, so that a bad request says so even when no project is open.
    std::optional<CaptionOperation> operation;
    try {
        operation = captionOperationArguments(object);
    } catch (...) {
        completion(captionCommandFailure(std::current_exception()));
        return;
    }
    withEditor(handlers, std::move(completion), [&handlers, operation = std::move(*operation)](EditorViewModel& editor) {
        const auto result = handlers.automationEditCaptions(operation, editor);
        return projectResponse(result.project, editExtras(result), true);
    });
}

void captionExportResponse(const nlohmann::json& object, AutomationCommandHandlers& handlers, Completion completion)
{
    const auto* path = member(object, "path");
    if (!path || !path->is_string()) {
        completion(captionCommandFailure(std::make_exception_ptr(AutomationCommandError::editFailed("SRT path is required"))));
        return;
    }
    withEditor(handlers, std::move(completion), [&handlers, rawPath = path->get<std::string>()](EditorViewModel& editor) {
        return json(exportReply(handlers.automationExportCaptions(rawPath, editor)));
    });
}

}
