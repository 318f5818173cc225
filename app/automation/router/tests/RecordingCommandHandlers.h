#pragma once

#include "app/automation/AutomationCaptionJobRecord.h"
#include "app/automation/router/AutomationCommandRouter.h"
#include "app/storage/durable/SharedRecoveryProcessLease.h"
#include "platform/log/Log.h"
#include "app/storage/tests/RecoveryStorageFixture.h"

#include <exception>
#include <functional>
#include <map>
#include <memory>
#include <stdexcept>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <vector>

namespace kestrovane::test {

// Handlers that record what the router asked of them and answer what the test set up. The editor is
// an opaque token: the router passes it on and never looks inside.
class RecordingCommandHandlers : public AutomationCommandHandlers {
public:
    std::vector<std::string> calls;
    std::vector<CaptionOperation> editedOperations;
    std::vector<std::string> exportedPaths;
    bool hasEditor = true;
    std::exception_ptr editError;
    std::exception_ptr exportError;
    std::optional<AutomationCaptionEditResult> editResult;
    std::optional<AutomationCaptionExportResult> exportResult;

    EditorViewModel* editorToken() { return reinterpret_cast<EditorViewModel*>(&m_editorToken); }

    void automationEditorViewModel(AutomationHandlerCompletion<EditorViewModel*> completion) override
    {
        calls.push_back("automationEditorViewModel");
        if (!hasEditor)
            return completion(AutomationHandlerResult<EditorViewModel*>::failure(std::make_exception_ptr(AutomationCommandError::noEditor())));
        completion(AutomationHandlerResult<EditorViewModel*>::success(editorToken()));
    }

    AutomationCaptionEditResult automationEditCaptions(const CaptionOperation& operation, EditorViewModel& editor) override
    {
        calls.push_back("automationEditCaptions");
        editedOperations.push_back(operation);
        checkEditor(editor);
        if (editError)
            std::rethrow_exception(editError);
        if (!editResult)
            return AutomationCommandHandlers::automationEditCaptions(operation, editor);
        return *editResult;
    }

    AutomationCaptionExportResult automationExportCaptions(const std::string& path, EditorViewModel& editor) override
    {
        calls.push_back("automationExportCaptions");
        exportedPaths.push_back(path);
        checkEditor(editor);
        if (exportError)
            std::rethrow_exception(exportError);
        if (!exportResult)
            return AutomationCommandHandlers::automationExportCaptions(path, editor);
        return *exportResult;
    }

    // Export jobs, history, keystrokes, caption pages and caption jobs: small working models of the
    // application state's job records and undo history, so that the replies follow real sequences.
    struct ExportJob {
        Uuid projectID;
        std::optional<std::string> requestedPath;
        std::optional<AutomationExportJobIdentity> bound;
        std::optional<AutomationExportStatus> finalStatus;
    };
    std::map<Uuid, ExportJob> exportJobs;
    std::vector<std::string> startedExportPaths;
    std::vector<AutomationExportSettingsRequest> startedExportSettings;
    std::exception_ptr exportStartError;
    AutomationExportStatus runningExportStatus { AutomationExportStatus::State::exporting, 0.5 };
    bool cancelsRunningExport = true;
    std::int64_t exportRuns = 0;

    // The job under jobID when it belongs to projectID.
    ExportJob* exportJob(const Uuid& projectID, const Uuid& jobID)
    {
        const auto found = exportJobs.find(jobID);
        return found == exportJobs.end() || found->second.projectID != projectID ? nullptr : &found->second;
    }

    AutomationExportJobClaimResult automationClaimExportJob(const Uuid& projectID, const Uuid& jobID,
        const std::optional<std::string>& requestedOutputPath) override
    {
        calls.push_back("automationClaimExportJob");
        // The job ledger's errors describe themselves with exactly these texts.
        if (const auto found = exportJobs.find(jobID); found != exportJobs.end()) {
            if (found->second.projectID != projectID)
                throw std::runtime_error("jobId was already used by a different project; generate a new UUID");
            if (found->second.bound)
                return { found->second.bound };
            throw std::runtime_error("jobId was already consumed by an earlier export.start; inspect its status and generate a new UUID for a new export");
        }
        exportJobs[jobID] = ExportJob { projectID, requestedOutputPath, std::nullopt, std::nullopt };
        return {};
    }

    void automationStartClaimedExport(const std::string& outputPath, const AutomationExportSettingsRequest& settings, const Uuid& requestedProjectID,
        const Uuid& requestedJobID, SharedRecoveryProcessLease&, AutomationHandlerCompletion<AutomationExportJobIdentity> completion) override
    {
        calls.push_back("automationStartClaimedExport");
        startedExportPaths.push_back(outputPath);
        startedExportSettings.push_back(settings);
        if (exportStartError) {
            automationRecordExportStartFailure(requestedProjectID, requestedJobID, AutomationCommandRouter::errorDescription(exportStartError));
            return completion(AutomationHandlerResult<AutomationExportJobIdentity>::failure(exportStartError));
        }
        auto& job = exportJobs.at(requestedJobID);
        job.bound = AutomationExportJobIdentity { requestedProjectID, requestedJobID, ++exportRuns };
        completion(AutomationHandlerResult<AutomationExportJobIdentity>::success(*job.bound));
    }

    std::optional<std::string> automationRequestedExportOutputPath(const Uuid& projectID, const Uuid& jobID) override
    {
        const auto* job = exportJob(projectID, jobID);
        return job ? job->requestedPath : std::nullopt;
    }

    void automationRecordExportStartFailure(const Uuid& projectID, const Uuid& jobID, const std::string& message) override
    {
        calls.push_back("automationRecordExportStartFailure");
        auto* job = exportJob(projectID, jobID);
        if (!job || job->bound || job->finalStatus)
            return;
        job->finalStatus = AutomationExportStatus { AutomationExportStatus::State::failed };
        job->finalStatus->message = message.substr(0, 1024);
    }

    std::optional<AutomationExportStatus> automationExportStatus(const Uuid& projectID, const Uuid& jobID) override
    {
        const auto* job = exportJob(projectID, jobID);
        if (!job)
            return std::nullopt;
        if (job->finalStatus)
            return job->finalStatus;
        if (!job->bound) {
            AutomationExportStatus preparing { AutomationExportStatus::State::exporting, 0 };
            preparing.message = "export start is being prepared";
            return preparing;
        }
        return runningExportStatus;
    }

    std::optional<bool> automationCancelExport(const Uuid& projectID, const Uuid& jobID) override
    {
        calls.push_back("automationCancelExport");
        const auto* job = exportJob(projectID, jobID);
        if (!job)
            return std::nullopt;
        return !job->finalStatus && cancelsRunningExport;
    }

    std::vector<std::string> undoNames;
    std::vector<std::string> redoNames;
    // After how many performed steps a pending edit blocks the history.
    std::optional<std::size_t> historyBlocksAfter;
    std::vector<std::pair<AutomationHistoryAction, int>> historyRequests;
    AutomationProjectInfo snapshot { *Uuid::fromString("7C3C8F9A-1B2D-4E5F-8A9B-0C1D2E3F4A5B"), std::nullopt,
        AutomationJSONValue::Object { { "name", "Demo" } } };

    AutomationHistoryResult automationHistory(AutomationHistoryAction action, int steps, EditorViewModel& editor) override
    {
        checkEditor(editor);
        historyRequests.emplace_back(action, steps);
        if (steps < 1 || steps > 10)
            throw AutomationCommandError::editFailed("history steps must be an integer from 1 through 10");
        auto& from = action == AutomationHistoryAction::undo ? undoNames : redoNames;
        auto& to = action == AutomationHistoryAction::undo ? redoNames : undoNames;
        AutomationHistoryResult result { action, steps, {}, AutomationHistoryResult::StopReason::completed, snapshot };
        while (static_cast<int>(result.actionNames.size()) < steps) {
            if (historyBlocksAfter && result.actionNames.size() == *historyBlocksAfter) {
                result.stopReason = AutomationHistoryResult::StopReason::blocked;
                break;
            }
            if (from.empty()) {
                result.stopReason = AutomationHistoryResult::StopReason::empty;
                break;
            }
            result.actionNames.push_back(from.back());
            to.push_back(from.back());
            from.pop_back();
        }
        return result;
    }

    std::vector<AutomationKeystrokeRequest> keystrokeRequests;
    std::exception_ptr keystrokeError;

    AutomationProjectInfo automationSetKeystrokes(const AutomationKeystrokeRequest& request, EditorViewModel& editor) override
    {
        checkEditor(editor);
        keystrokeRequests.push_back(request);
        if (keystrokeError)
            std::rethrow_exception(keystrokeError);
        return snapshot;
    }

    std::vector<std::pair<std::int64_t, std::int64_t>> captionPageRequests;
    std::function<AutomationCaptionReadback::Page(std::int64_t offset, std::int64_t limit)> captionPage;

    void automationCaptionPage(std::int64_t offset, std::int64_t limit, AutomationHandlerCompletion<AutomationCaptionReadback::Page> completion) override
    {
        captionPageRequests.emplace_back(offset, limit);
        if (!hasEditor)
            return completion(AutomationHandlerResult<AutomationCaptionReadback::Page>::failure(std::make_exception_ptr(AutomationCommandError::noEditor())));
        if (!captionPage)
            return AutomationCommandHandlers::automationCaptionPage(offset, limit, std::move(completion));
        try {
            completion(AutomationHandlerResult<AutomationCaptionReadback::Page>::success(captionPage(offset, limit)));
        } catch (...) {
            completion(AutomationHandlerResult<AutomationCaptionReadback::Page>::failure(std::current_exception()));
        }
    }

    // A caption job error with its failure code, as the caption job claim throws them.
    struct CaptionJobError : std::runtime_error {
        explicit CaptionJobError(std::string code) : std::runtime_error(code), code(std::move(code)) { }
        std::string code;
    };
    std::map<Uuid, std::shared_ptr<AutomationCaptionJobRecord>> captionJobs;
    // What happens to a new job before its start returns; nothing leaves it preparing.
    std::function<void(AutomationCaptionJobRecord&)> captionJobStart;

    void automationStartCaptionJob(const Uuid& projectID, const Uuid& jobID,
        AutomationHandlerCompletion<std::shared_ptr<AutomationCaptionJobRecord>> completion) override
    {
        calls.push_back("automationStartCaptionJob");
        using Result = AutomationHandlerResult<std::shared_ptr<AutomationCaptionJobRecord>>;
        if (const auto found = captionJobs.find(jobID); found != captionJobs.end()) {
            const auto* code = found->second->projectID == projectID ? "caption_job_consumed" : "caption_job_identity_mismatch";
            return completion(Result::failure(std::make_exception_ptr(CaptionJobError(code))));
        }
        auto record = std::make_shared<AutomationCaptionJobRecord>(projectID, jobID);
        captionJobs[jobID] = record;
        if (captionJobStart)
            captionJobStart(*record);
        completion(Result::success(record));
    }

    std::shared_ptr<AutomationCaptionJobRecord> automationCaptionJob(const Uuid& projectID, const Uuid& jobID) override
    {
        calls.push_back("automationCaptionJob");
        const auto found = captionJobs.find(jobID);
        if (found == captionJobs.end() || found->second->projectID != projectID)
            throw CaptionJobError("caption_job_unknown");
        return found->second;
    }

    std::string captionJobFailureCode(const std::exception& error) override
    {
        if (const auto* jobError = dynamic_cast<const CaptionJobError*>(&error))
            return jobError->code;
        return "caption_transcription_failed";
    }

private:
    void checkEditor(EditorViewModel& editor)
    {
        if (&editor != editorToken())
            throw std::logic_error("the router passed another editor");
    }

    alignas(16) unsigned char m_editorToken[16] {};
};

// A ready recovery lease in a private support folder, and one there that was never started.
struct TestLeases : RecoveryStorageFixture {
    SharedRecoveryProcessLease ready { storageRoot(), SharedRecoveryProcessLease::sharedLockFilename };
    SharedRecoveryProcessLease unstarted { storageRoot() / "unstarted", SharedRecoveryProcessLease::sharedLockFilename };

    TestLeases() { ready.start([] {}).wait(); }
};

// The router's log lines while it lives, as "<level>: <rendered text>".
class RouterLog {
public:
    RouterLog()
        : m_capture([this](const LogRecord& record) {
            if (record.category == "AutomationServer")
                lines.push_back(std::string(logLevelName(record.level)) + ": " + record.renderedText());
        })
    {
    }
    std::vector<std::string> lines;

private:
    ScopedLogCapture m_capture;
};

// Runs one routed call; the handlers here answer at once, so the reply is there when it returns.
template<typename Call>
std::string replyOf(Call call)
{
    std::optional<std::string> reply;
    std::size_t completions = 0;
    call([&](std::string text) {
        ++completions;
        reply = std::move(text);
    });
    if (completions != 1 || !reply)
        throw std::logic_error("the router did not complete exactly once");
    return *reply;
}

inline nlohmann::json parsed(const std::string& reply)
{
    return nlohmann::json::parse(reply);
}

// The failure reply of an argument or handler refused with editFailed.
inline nlohmann::json editFailed(const std::string& message)
{
    return { { "ok", false }, { "error", message }, { "reasonCode", "edit_failed" } };
}

}
