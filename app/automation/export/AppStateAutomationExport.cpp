#include "app/automation/AppStateAutomation.h"

#include "app/automation/export/AutomationExportSettingsText.h"
#include "app/automation/ledgers/AutomationProcessFilePath.h"
#include "app/editor/export/automation/AutomationExportError.h"
#include "app/editor/EditorViewModel.h"
#include "app/editor/saving/EditorSaving.h"
#include "app/editor/export/EditorExports.h"
#include "app/editor/export/runs/ExportOutputPathSlot.h"
#include "app/state/automation/AutomationExportJobLedgerError.h"
#include "app/state/exportjobs/AutomationExportJobLedger.h"
#include "app/state/windows/EditorWindowStoring.h"
#include "app/storage/durable/DurableOutputFile.h"
#include "app/storage/durable/ExportOutputPathRegistry.h"
#include "app/storage/durable/SharedRecoveryProcessLease.h"
#include "platform/error/ErrorCaseName.h"
#include "platform/exec/MainExecutor.h"
#include "platform/exec/WorkerPool.h"

#include <algorithm>
#include <span>

namespace kestrovane {

namespace {

using Status = AutomationExportStatus;
using LedgerError = AutomationExportJobLedgerError;

std::string normalizedPath(const std::string& path)
{
    return automationNormalizedPath(path, AutomationFilePathPurpose::general);
}

Status statusFrom(const AutomationExportPhase::Idle&) { return { .state = Status::State::idle }; }
Status statusFrom(const AutomationExportPhase::Exporting& phase) { return { .state = Status::State::exporting, .progress = phase.progress }; }
Status statusFrom(const AutomationExportPhase::Done& phase)
{
    return { .state = Status::State::done, .outputPath = normalizedPath(phase.outputURL.string()), .warning = phase.recoveryWarning };
}
Status statusFrom(const AutomationExportPhase::Failed& phase) { return { .state = Status::State::failed, .message = phase.message }; }
Status statusFrom(const AutomationExportPhase::OutcomeUnknown& phase)
{
    std::vector<std::string> paths;
    paths.reserve(phase.recoveryPaths.size());
    for (const auto& path : phase.recoveryPaths)
        paths.push_back(normalizedPath(path));
    return { .state = Status::State::failed, .message = phase.message, .code = "outcome_unknown", .recoveryPaths = std::move(paths),
        .details = std::string(AppStateAutomation::automationOutcomeUnknownDetails) };
}
Status statusFrom(const AutomationExportPhase::Cancelled&) { return { .state = Status::State::cancelled }; }

bool isRunOf(const EditorViewModel& editor, const AutomationExportJobIdentity& identity)
{
    return editor.editorSessionID == identity.projectID && editor.exports().automationExportRunID() == identity.editorRunID;
}

bool isPreparing(const std::optional<AutomationExportJobResolution>& resolution)
{
    return resolution && std::holds_alternative<AutomationExportJobPreparing>(*resolution);
}

}

AutomationExportStatus AppStateAutomation::automationExportStatus(const AutomationExportPhase& phase)
{
    return std::visit([](const auto& value) { return statusFrom(value); }, phase.value);
}

std::string AppStateAutomation::automationExportFailureText(const std::exception_ptr& error)
{
    return plainDescription(error);
}

// Export start. The three suspensions (the destination check, the editor lookup, the screenshot's
// image) each end in a continuation on the main thread; from the last one to the pin nothing
// suspends, so no other request can change the job between its last check and its binding.

struct AppStateAutomation::ExportStart {
    std::string outputPath;
    AutomationExportSettingsRequest settings;
    Uuid projectID;
    Uuid jobID;
    SharedRecoveryProcessLease* lease = nullptr;
    AutomationHandlerCompletion<AutomationExportJobIdentity> completion;
};

void AppStateAutomation::automationStartClaimedExport(const std::string& outputPath, const AutomationExportSettingsRequest& settings,
    const Uuid& requestedProjectID, const Uuid& requestedJobID, SharedRecoveryProcessLease& lease,
    AutomationHandlerCompletion<AutomationExportJobIdentity> completion)
{
    automationStartClaimedExport(outputPath, settings, requestedProjectID, requestedJobID, &lease, std::move(completion));
}

void AppStateAutomation::automationStartClaimedExport(const std::string& outputPath, const AutomationExportSettingsRequest& settings,
    const Uuid& requestedProjectID, const Uuid& requestedJobID, SharedRecoveryProcessLease* lease,
    AutomationHandlerCompletion<AutomationExportJobIdentity> completion)
{
    using Result = AutomationHandlerResult<AutomationExportJobIdentity>;
    try {
        if (lease)
            lease->requireReadyForNewOperation();
    } catch (...) {
        // The caller records this one: it comes before the start owns the job.
        return completion(Result::failure(std::current_exception()));
    }
    auto start = std::make_shared<ExportStart>(ExportStart { outputPath, settings, requestedProjectID, requestedJobID, lease, std::move(completion) });
    runExportStartStep(start, [&] {
        requirePreparingExportJob(*start);
        if (auto failure = automationProjectPreconditionFailure(requestedProjectID.string(), false))
            throw AutomationCommandError::projectRefused(*failure);
        checkExportDestination(start);
    });
}

void AppStateAutomation::runExportStartStep(const std::shared_ptr<ExportStart>& start, const std::function<void()>& step)
{
    try {
        step();
    } catch (...) {
        failExportStart(*start, std::current_exception());
    }
}

void AppStateAutomation::failExportStart(const ExportStart& start, const std::exception_ptr& error)
{
    automationRecordExportStartFailure(start.projectID, start.jobID, automationExportFailureText(error));
    start.completion(AutomationHandlerResult<AutomationExportJobIdentity>::failure(error));
}

void AppStateAutomation::requirePreparingExportJob(const ExportStart& start) const
{
    if (!isPreparing(automationExportJobs().automationExportJobResolution(start.projectID, start.jobID)))
        throw LedgerError(LedgerError::Kind::alreadyConsumedWithoutStartedJob);
}

// The check waits for its answer, so it runs on a worker, never on the main thread.
void AppStateAutomation::checkExportDestination(const std::shared_ptr<ExportStart>& start)
{
    auto weakState = std::weak_ptr(std::static_pointer_cast<AppStateAutomation>(shared_from_this()));
    auto& executor = environment().mainExecutor;
    environment().workers.submit([weakState, &executor, start, path = std::filesystem::path(start->outputPath)](std::stop_token stop) {
        std::exception_ptr error;
        try {
            DurableOutputFile::validateRegularFileDestinationInBackground(path, stop, {}, [](std::function<void()> check) { check(); });
        } catch (...) {
            error = std::current_exception();
        }
        executor.post([weakState, start, error] {
            if (auto state = weakState.lock())
                state->exportDestinationChecked(start, error);
        });
    });
}

void AppStateAutomation::exportDestinationChecked(const std::shared_ptr<ExportStart>& start, const std::exception_ptr& error)
{
    runExportStartStep(start, [&] {
        if (error)
            std::rethrow_exception(error);
        const auto outputURL = Url::fileUrl(start->outputPath);
        if (ExportOutputPathRegistry::shared().withState([&](const auto& state) { return state.isProtectedInput(outputURL); }))
            throw ExportError::invalidOutputDestination();
        automationRejectActivePinnedExport();
        auto weakState = std::weak_ptr(std::static_pointer_cast<AppStateAutomation>(shared_from_this()));
        automationEditorViewModel([weakState, start](AutomationHandlerResult<EditorViewModel*> found) {
            if (auto state = weakState.lock())
                state->exportEditorFound(start, std::move(found));
        });
    });
}

void AppStateAutomation::exportEditorFound(const std::shared_ptr<ExportStart>& start, AutomationHandlerResult<EditorViewModel*> found)
{
    std::optional<AutomationExportJobIdentity> bound;
    runExportStartStep(start, [&] {
        auto editor = found.take()->shared_from_this();
        if (editor->editorSessionID != start->projectID)
            throw AutomationCommandError::noEditor();
        requireNoProjectSave(*editor);
        if (editor->project->mediaKind != MediaKind::screenshot) {
            bound = finishExportStart(*start, *editor);
            return;
        }
        auto weakState = std::weak_ptr(std::static_pointer_cast<AppStateAutomation>(shared_from_this()));
        automationWaitForScreenshotImage(editor, [weakState, start, weakEditor = std::weak_ptr(editor)] {
            if (auto state = weakState.lock())
                state->exportScreenshotImageAwaited(start, weakEditor);
        });
    });
    if (bound)
        start->completion(AutomationHandlerResult<AutomationExportJobIdentity>::success(*bound));
}

void AppStateAutomation::exportScreenshotImageAwaited(const std::shared_ptr<ExportStart>& start, const std::weak_ptr<EditorViewModel>& weakEditor)
{
    std::optional<AutomationExportJobIdentity> bound;
    runExportStartStep(start, [&] {
        auto editor = weakEditor.lock();
        if (!editor || environment().editorWindows.editorViewModel(editor->editorSessionID) != editor)
            throw AutomationCommandError::noEditor();
        requireNoProjectSave(*editor);
        bound = finishExportStart(*start, *editor);
    });
    if (bound)
        start->completion(AutomationHandlerResult<AutomationExportJobIdentity>::success(*bound));
}

void AppStateAutomation::requireNoProjectSave(const EditorViewModel& editor)
{
    if (editor.saving().projectSaveActivityCount() != 0)
        throw AutomationCommandError::editFailed("a project save is in progress");
}

// What a start holds between its reservation and its pin; a failed start gives each back.
struct AppStateAutomation::ExportReservations {
    EditorViewModel& editor;
    std::optional<AutomationVideoExportReservation> video;
    std::optional<AutomationImageExportReservation> image;
    std::optional<ExportOutputPathRegistry::Lease> outputPath;

    void release()
    {
        if (video)
            editor.exports().videoExportOwnership().release(video->lease);
        // Only the very lease this start reserved: same owner, same generation.
        if (image && editor.exports().imageExportOwnership().owns(image->lease))
            editor.exports().imageExportOwnership().release(image->lease);
        if (outputPath)
            editor.exports().outputPath().releaseExportOutputPath(*outputPath);
    }
};

AutomationExportJobIdentity AppStateAutomation::finishExportStart(const ExportStart& start, EditorViewModel& editor)
{
    if (start.lease)
        start.lease->requireReadyForNewOperation();
    automationRejectActivePinnedExport();
    requirePreparingExportJob(start);
    const auto format = automationResolvedExportFormat(start.settings, editor);
    const auto outputURL = Url::fileUrl(start.outputPath);
    requireExportExtension(outputURL, format);

    const bool isScreenshot = editor.project->mediaKind == MediaKind::screenshot;
    ExportReservations held { editor };
    if (isScreenshot)
        held.image = editor.exports().reserveAutomationImageExport(start.lease);
    else
        held.video = editor.exports().reserveAutomationVideoExport(start.lease);
    std::uint64_t runID = 0;
    try {
        held.outputPath = editor.exports().outputPath().beginExportOutputPath(outputURL);
        if (!held.outputPath)
            throw AutomationExportError::alreadyExporting();
        if (start.settings.hasSettings())
            automationApplyExportSettings(start.settings, editor);
        if ((editor.project->mediaKind == MediaKind::screenshot) != isScreenshot)
            throw AutomationExportError::alreadyExporting();
        runID = isScreenshot ? editor.exports().startAutomationImageExport(outputURL, *held.image, *held.outputPath, start.lease)
                             : editor.exports().startAutomationVideoExport(outputURL, *held.video, *held.outputPath, start.lease);
    } catch (...) {
        held.release();
        throw;
    }
    return automationExportJobs().automationPinExport(editor.editorSessionID, start.jobID, runID);
}

void AppStateAutomation::requireExportExtension(const Url& outputURL, ExportFormat format)
{
    std::string extension = outputURL.pathExtension();
    std::transform(extension.begin(), extension.end(), extension.begin(),
        [](unsigned char character) { return character >= 'A' && character <= 'Z' ? char(character - 'A' + 'a') : char(character); });
    const auto accepted = acceptedFileExtensions(format);
    if (std::find(accepted.begin(), accepted.end(), extension) != accepted.end())
        return;
    std::vector<std::string_view> sorted(accepted.begin(), accepted.end());
    std::sort(sorted.begin(), sorted.end());
    std::string list;
    for (const auto& name : sorted)
        list += (list.empty() ? "." : " or .") + std::string(name);
    throw AutomationCommandError::editFailed("\"path\" must end in " + list + " for format " + std::string(rawValue(format)));
}

ExportFormat AppStateAutomation::automationResolvedExportFormat(const AutomationExportSettingsRequest& request, const EditorViewModel& editor)
{
    if (!request.format)
        return editor.exports().exportFormatForMediaKind();
    const auto trimmed = automationExportIdentifier(*request.format, "format");
    const std::span<const ExportFormat> allowed = editor.project->mediaKind == MediaKind::screenshot
        ? std::span<const ExportFormat>(AutomationExportSettingsText::stillFormats)
        : std::span<const ExportFormat>(AutomationExportSettingsText::videoFormats);
    for (const auto format : allowed) {
        if (AutomationExportSettingsText::matchesIgnoringCase(trimmed, rawValue(format)))
            return format;
    }
    const auto expected = AutomationExportSettingsText::joined(allowed, [](ExportFormat format) { return std::string(rawValue(format)); });
    throw AutomationCommandError::editFailed("unknown export format: " + trimmed + " (expected one of: " + expected + ")");
}

void AppStateAutomation::automationRejectActivePinnedExport()
{
    const auto pinned = automationExportJobs().exportJob();
    if (!pinned)
        return;
    auto editor = environment().editorWindows.exportJobViewModel(pinned->projectID);
    if (!editor)
        return;
    if (isRunOf(*editor, *pinned) && editor->exports().automationExportPhase().isExporting())
        throw AutomationExportError::alreadyExporting();
    // The pinned job's outcome is kept before a new pin takes its place.
    automationPreserveTerminalExportStatus(*editor);
}

bool AppStateAutomation::automationPreserveTerminalExportStatus(EditorViewModel& editor)
{
    const auto pinned = automationExportJobs().exportJob();
    if (!pinned || !isRunOf(editor, *pinned))
        return true;
    const auto& phase = editor.exports().automationExportPhase().value;
    // The editor still owes this job its outcome.
    if (std::holds_alternative<AutomationExportPhase::Idle>(phase) || std::holds_alternative<AutomationExportPhase::Exporting>(phase))
        return false;
    automationExportJobs().automationCacheTerminalExportStatus(automationExportStatus(editor.exports().automationExportPhase()), *pinned);
    return true;
}

std::optional<AutomationExportStatus> AppStateAutomation::automationExportStatus(const Uuid& projectID, const Uuid& jobID)
{
    const auto resolution = automationExportJobs().automationExportJobResolution(projectID, jobID);
    if (!resolution)
        return std::nullopt;
    if (const auto* terminal = std::get_if<AutomationExportStatus>(&*resolution))
        return *terminal;
    if (std::holds_alternative<AutomationExportJobPreparing>(*resolution))
        return Status { .state = Status::State::exporting, .progress = 0, .message = std::string(automationExportPreparingMessage) };
    const auto identity = std::get<AutomationExportJobIdentity>(*resolution);
    auto& windows = environment().editorWindows;
    auto editor = windows.exportJobViewModel(identity.projectID);
    if (!editor) {
        const Status gone { .state = Status::State::failed, .message = std::string(automationExportEditorGoneMessage) };
        automationExportJobs().automationCacheTerminalExportStatus(gone, identity);
        return gone;
    }
    if (editor->exports().automationExportRunID() != identity.editorRunID)
        return std::nullopt;
    auto status = automationExportStatus(editor->exports().automationExportPhase());
    if (status.state != Status::State::exporting) {
        automationExportJobs().automationCacheTerminalExportStatus(status, identity);
        windows.releaseRetiredEditorAfterTerminalStatus(identity.projectID, identity.editorRunID);
    }
    return status;
}

std::optional<bool> AppStateAutomation::automationCancelExport(const Uuid& projectID, const Uuid& jobID)
{
    const auto resolution = automationExportJobs().automationExportJobResolution(projectID, jobID);
    if (!resolution)
        return std::nullopt;
    if (std::holds_alternative<AutomationExportStatus>(*resolution))
        return false;
    if (std::holds_alternative<AutomationExportJobPreparing>(*resolution))
        return automationExportJobs().automationCancelPreparingExport(projectID, jobID);
    const auto identity = std::get<AutomationExportJobIdentity>(*resolution);
    auto editor = environment().editorWindows.exportJobViewModel(identity.projectID);
    if (!editor)
        return false;
    if (editor->exports().automationExportRunID() != identity.editorRunID)
        return std::nullopt;
    return editor->exports().cancelAutomationExport();
}

}
