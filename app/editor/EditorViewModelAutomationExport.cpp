#include "app/editor/EditorViewModel.h"

#include "app/editor/look/EditorLook.h"
#include "app/editor/AutomationExportError.h"
#include "app/editor/VideoExportRunSnapshot.h"
#include "app/editor/export/ExportOutputPathSlot.h"
#include "app/storage/durable/SharedRecoveryProcessLease.h"
#include "platform/defaults/UserDefaults.h"
#include "platform/error/ErrorDescription.h"

#include <utility>

namespace kestrovane {

namespace {

void requireReady(SharedRecoveryProcessLease* lease)
{
    if (lease)
        lease->requireReadyForNewOperation();
}

void requireMediaKind(const Project& project, MediaKind kind)
{
    if (project.mediaKind == kind)
        return;
    throw AutomationExportError::wrongMediaKind(
        kind == MediaKind::video ? AutomationExportError::videoExportOfScreenshotMessage : AutomationExportError::imageExportOfVideoMessage);
}

bool isAutomationRun(const VideoExportOwner& owner, std::uint64_t runID)
{
    return owner == VideoExportOwner::automation(runID);
}

bool isAutomationRun(const ImageExportOwner& owner, std::uint64_t runID)
{
    return owner == ImageExportOwner::automation(runID);
}

}

AutomationVideoExportReservation EditorViewModel::reserveAutomationVideoExport(SharedRecoveryProcessLease* sharedRecoveryProcessLease)
{
    requireReady(sharedRecoveryProcessLease);
    requireMediaKind(*project, MediaKind::video);
    if (automationExportPhase.isExporting() || isVideoExportBusy())
        throw AutomationExportError::alreadyExporting();
    prepareCaptionInputForVideoExport();
    const std::uint64_t runID = nextAutomationExportRunID();
    auto lease = videoExportOwnership.begin(VideoExportOwner::automation(runID));
    if (!lease)
        throw AutomationExportError::alreadyExporting();
    return { runID, *lease };
}

AutomationImageExportReservation EditorViewModel::reserveAutomationImageExport(SharedRecoveryProcessLease* sharedRecoveryProcessLease)
{
    requireReady(sharedRecoveryProcessLease);
    requireMediaKind(*project, MediaKind::screenshot);
    if (automationExportPhase.isExporting() || imageExportOwnership.activeLease)
        throw AutomationExportError::alreadyExporting();
    requirePendingEdits(EditorPendingEditRegistry::Reason::export_);
    // Committing runs other editor code, which may have taken the lease meanwhile.
    const std::uint64_t runID = nextAutomationExportRunID();
    auto lease = imageExportOwnership.begin(ImageExportOwner::automation(runID));
    if (!lease)
        throw AutomationExportError::alreadyExporting();
    return { runID, *lease };
}

std::uint64_t EditorViewModel::startAutomationVideoExport(const Url& outputURL, const AutomationVideoExportReservation& reservation,
    const ExportOutputPathRegistry::Lease& outputPathLease, SharedRecoveryProcessLease* sharedRecoveryProcessLease)
{
    requireReady(sharedRecoveryProcessLease);
    requireMediaKind(*project, MediaKind::video);
    if (!isAutomationRun(reservation.lease.owner, reservation.runID) || !videoExportOwnership.owns(reservation.lease)
        || !m_exportOutputPath->ownsExportOutputPath(outputPathLease))
        throw AutomationExportError::alreadyExporting();
    if (auto limit = exportLimitWarningMessage())
        throw AutomationExportError::exportLimitExceeded(*limit);
    prepareCaptionInputForVideoExport();
    auto snapshot = std::make_shared<const VideoExportRunSnapshot>(*this, std::nullopt);
    repairExportFilenameIfNeeded();

    // Nothing below throws: from here on every failure ends in the phase.
    const std::uint64_t runID = reservation.runID;
    automationExportRunID = runID;
    automationExportPhase = { AutomationExportPhase::Exporting { 0 } };
    automationVideoExporter = m_services.makeVideoExporter ? m_services.makeVideoExporter() : nullptr;
    automationVideoExportLease = reservation.lease;
    auto completion = [editor = shared_from_this(), runID, outputPathLease, snapshot](std::optional<ExportedFile> file, std::exception_ptr error) {
        editor->finishAutomationVideoExport(runID, outputPathLease, *snapshot, file, error);
    };
    if (!automationVideoExporter) {
        // Delivered as a run's failure would be, after the start has returned.
        m_services.mainExecutor->post(
            [completion] { completion(std::nullopt, std::make_exception_ptr(ExportError::exportSessionCreationFailed())); });
        return runID;
    }
    exportSnapshot(*automationVideoExporter, *snapshot, outputURL, outputPathLease, &SharedRecoveryProcessLease::shared(),
        automationExportProgressHandler(runID), {}, std::move(completion));
    return runID;
}

void EditorViewModel::finishAutomationVideoExport(std::uint64_t runID, const ExportOutputPathRegistry::Lease& outputPathLease,
    const VideoExportRunSnapshot& snapshot, const std::optional<ExportedFile>& file, const std::exception_ptr& error)
{
    if (!finishAutomationExport(runID, file, error, {}))
        return;
    if (file && !error) {
        applySuccessfulVideoExportMetadata(snapshot);
        // An automation snapshot has no sheet session, so the stored defaults stay as they are.
        persistVideoExportDefaults(snapshot.settings, snapshot.editedDefaultFields, snapshot.sessionID, std::nullopt, *m_services.userDefaults);
    }
    if (automationVideoExportLease) {
        videoExportOwnership.release(*automationVideoExportLease);
        automationVideoExportLease.reset();
    }
    m_exportOutputPath->releaseExportOutputPath(outputPathLease);
    automationVideoExporter.reset();
}

std::uint64_t EditorViewModel::startAutomationImageExport(const Url& outputURL, const AutomationImageExportReservation& reservation,
    const ExportOutputPathRegistry::Lease& outputPathLease, SharedRecoveryProcessLease* sharedRecoveryProcessLease)
{
    requireReady(sharedRecoveryProcessLease);
    requireMediaKind(*project, MediaKind::screenshot);
    if (!isAutomationRun(reservation.lease.owner, reservation.runID) || !imageExportOwnership.owns(reservation.lease)
        || !m_exportOutputPath->ownsExportOutputPath(outputPathLease))
        throw AutomationExportError::alreadyExporting();
    if (!*sourceImage)
        throw AutomationExportError::imageNotLoaded();
    requirePendingEdits(EditorPendingEditRegistry::Reason::export_);
    repairExportFilenameIfNeeded();
    normalizeExportFormatForMediaKind();
    const ImageExportRunSnapshot snapshot(*this);

    const std::uint64_t runID = reservation.runID;
    automationExportRunID = runID;
    automationExportPhase = { AutomationExportPhase::Exporting { 0 } };
    if (!startImageExport(reservation.lease, snapshot, *m_look->exportPreset(), *exportFormat, imageExportResolutionScaleForExport(), outputURL,
            outputPathLease, automationExportProgressHandler(runID), automationImageExportCompletion(runID, outputPathLease, snapshot))) {
        automationExportPhase = { AutomationExportPhase::Idle {} };
        throw AutomationExportError::alreadyExporting();
    }
    return runID;
}

ImageExporting::Completion EditorViewModel::automationImageExportCompletion(std::uint64_t runID,
    const ExportOutputPathRegistry::Lease& outputPathLease, const ImageExportRunSnapshot& snapshot, RecoveryRequired onRecoveryRequired)
{
    auto frozen = std::make_shared<const ImageExportRunSnapshot>(snapshot);
    return [weakEditor = weak_from_this(), runID, outputPathLease, frozen, onRecoveryRequired = std::move(onRecoveryRequired)](
               std::optional<ExportedFile> file, std::exception_ptr error) {
        auto editor = weakEditor.lock();
        if (!editor || !editor->finishAutomationExport(runID, file, error, onRecoveryRequired))
            return;
        if (file && !error)
            editor->recordSuccessfulImageExport(*frozen);
        editor->exportOutputPath().releaseExportOutputPath(outputPathLease);
    };
}

std::function<void(double)> EditorViewModel::automationExportProgressHandler(std::uint64_t runID)
{
    // The report is stored as the exporter gives it: not clamped, rounded or coalesced.
    return [editor = shared_from_this(), runID, main = m_services.mainExecutor](double progress) {
        main->post([weakEditor = std::weak_ptr<EditorViewModel>(editor), runID, progress] {
            auto current = weakEditor.lock();
            if (!current || current->automationExportRunID != runID || !current->automationExportPhase.isExporting())
                return;
            current->automationExportPhase = { AutomationExportPhase::Exporting { progress } };
        });
    };
}

bool EditorViewModel::finishAutomationExport(
    std::uint64_t runID, const std::optional<ExportedFile>& file, const std::exception_ptr& error, const RecoveryRequired& onRecoveryRequired)
{
    if (runID != automationExportRunID || !automationExportPhase.isExporting())
        return false;
    const ExportRecoveryReviewSink review = recoveryReviewSink();
    if (error || !file) {
        try {
            std::rethrow_exception(error);
        } catch (const ExportError& failure) {
            if (failure.kind() == ExportError::Kind::cancelled) {
                automationExportPhase = { AutomationExportPhase::Cancelled {} };
            } else if (failure.kind() == ExportError::Kind::outputRecoveryRequired) {
                if (onRecoveryRequired)
                    onRecoveryRequired(failure);
                else if (review.includeFailure)
                    review.includeFailure(failure);
                automationExportPhase = { AutomationExportPhase::OutcomeUnknown { failure.message(), failure.paths() } };
            } else {
                automationExportPhase = { AutomationExportPhase::Failed { failure.message() } };
            }
        } catch (const std::exception& failure) {
            automationExportPhase = { AutomationExportPhase::Failed { errorDescription(failure) } };
        } catch (...) {
            automationExportPhase = { AutomationExportPhase::Failed { ExportError::unknown().message() } };
        }
        return true;
    }
    automationExportPhase = { AutomationExportPhase::Done { file->outputURL, file->recoveryWarning } };
    if (const auto& warning = file->recoveryWarning; warning && review.includeCurrentExportRecovery)
        review.includeCurrentExportRecovery(file->outputURL, warning->recoveryPaths, warning->journalPath);
    return true;
}

bool EditorViewModel::cancelAutomationExport()
{
    if (!automationExportPhase.isExporting())
        return false;
    if (project->mediaKind == MediaKind::screenshot) {
        const auto& active = imageExportOwnership.activeLease;
        if (!active || !isAutomationRun(active->owner, automationExportRunID))
            return false;
        if (!cancelImageExport(ImageExportLease(*active)))
            return false;
    } else {
        if (!automationVideoExporter || !automationVideoExporter->cancel())
            return false;
        automationVideoExporter.reset();
        if (automationVideoExportLease) {
            videoExportOwnership.release(*automationVideoExportLease);
            automationVideoExportLease.reset();
        }
    }
    if (const auto lease = m_exportOutputPath->exportOutputPathLease())
        m_exportOutputPath->releaseExportOutputPath(*lease);
    automationExportPhase = { AutomationExportPhase::Cancelled {} };
    return true;
}

}
