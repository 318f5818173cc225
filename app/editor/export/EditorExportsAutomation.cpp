#include "app/editor/export/EditorExports.h"

#include "app/editor/core/EditorCore.h"
#include "platform/exec/MainExecutor.h"
#include "app/editor/export/automation/AutomationExportError.h"
#include "app/editor/export/VideoExportRunSnapshot.h"
#include "app/editor/export/runs/ExportOutputPathSlot.h"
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

AutomationVideoExportReservation EditorExports::reserveAutomationVideoExport(SharedRecoveryProcessLease* sharedRecoveryProcessLease)
{
    requireReady(sharedRecoveryProcessLease);
    requireMediaKind(*m_core.project, MediaKind::video);
    if (m_automationExportPhase.isExporting() || isVideoExportBusy())
        throw AutomationExportError::alreadyExporting();
    prepareCaptionInputForVideoExport();
    const std::uint64_t runID = nextAutomationExportRunID();
    auto lease = m_videoExportOwnership.begin(VideoExportOwner::automation(runID));
    if (!lease)
        throw AutomationExportError::alreadyExporting();
    return { runID, *lease };
}

AutomationImageExportReservation EditorExports::reserveAutomationImageExport(SharedRecoveryProcessLease* sharedRecoveryProcessLease)
{
    requireReady(sharedRecoveryProcessLease);
    requireMediaKind(*m_core.project, MediaKind::screenshot);
    if (m_automationExportPhase.isExporting() || m_imageExportOwnership.activeLease)
        throw AutomationExportError::alreadyExporting();
    m_core.requirePendingEdits(EditorPendingEditRegistry::Reason::export_);
    // Committing runs other editor code, which may have taken the lease meanwhile.
    const std::uint64_t runID = nextAutomationExportRunID();
    auto lease = m_imageExportOwnership.begin(ImageExportOwner::automation(runID));
    if (!lease)
        throw AutomationExportError::alreadyExporting();
    return { runID, *lease };
}

std::uint64_t EditorExports::startAutomationVideoExport(const Url& outputURL, const AutomationVideoExportReservation& reservation,
    const ExportOutputPathRegistry::Lease& outputPathLease, SharedRecoveryProcessLease* sharedRecoveryProcessLease)
{
    requireReady(sharedRecoveryProcessLease);
    requireMediaKind(*m_core.project, MediaKind::video);
    if (!isAutomationRun(reservation.lease.owner, reservation.runID) || !m_videoExportOwnership.owns(reservation.lease)
        || !m_outputPath->ownsExportOutputPath(outputPathLease))
        throw AutomationExportError::alreadyExporting();
    if (auto limit = exportLimitWarningMessage())
        throw AutomationExportError::exportLimitExceeded(*limit);
    prepareCaptionInputForVideoExport();
    auto snapshot = std::make_shared<const VideoExportRunSnapshot>(*this, std::nullopt);
    repairExportFilenameIfNeeded();

    // Nothing below throws: from here on every failure ends in the phase.
    const std::uint64_t runID = reservation.runID;
    m_automationExportRunID = runID;
    m_automationExportPhase = { AutomationExportPhase::Exporting { 0 } };
    m_automationVideoExporter = m_services.makeVideoExporter ? m_services.makeVideoExporter() : nullptr;
    m_automationVideoExportLease = reservation.lease;
    auto completion = [editor = m_core.strongReference(*this), runID, outputPathLease, snapshot](std::optional<ExportedFile> file,
        std::exception_ptr error) {
        editor->finishAutomationVideoExport(runID, outputPathLease, *snapshot, file, error);
    };
    if (!m_automationVideoExporter) {
        // Delivered as a run's failure would be, after the start has returned.
        m_core.mainExecutor().post(
            [completion] { completion(std::nullopt, std::make_exception_ptr(ExportError::exportSessionCreationFailed())); });
        return runID;
    }
    exportSnapshot(*m_automationVideoExporter, *snapshot, outputURL, outputPathLease, &SharedRecoveryProcessLease::shared(),
        automationExportProgressHandler(runID), {}, std::move(completion));
    return runID;
}

void EditorExports::finishAutomationVideoExport(std::uint64_t runID, const ExportOutputPathRegistry::Lease& outputPathLease,
    const VideoExportRunSnapshot& snapshot, const std::optional<ExportedFile>& file, const std::exception_ptr& error)
{
    if (!finishAutomationExport(runID, file, error, {}))
        return;
    if (file && !error) {
        applySuccessfulVideoExportMetadata(snapshot);
        // An automation snapshot has no sheet session, so the stored defaults stay as they are.
        persistVideoExportDefaults(snapshot.settings, snapshot.editedDefaultFields, snapshot.sessionID, std::nullopt, *m_services.userDefaults);
    }
    if (m_automationVideoExportLease) {
        m_videoExportOwnership.release(*m_automationVideoExportLease);
        m_automationVideoExportLease.reset();
    }
    m_outputPath->releaseExportOutputPath(outputPathLease);
    m_automationVideoExporter.reset();
}

std::uint64_t EditorExports::startAutomationImageExport(const Url& outputURL, const AutomationImageExportReservation& reservation,
    const ExportOutputPathRegistry::Lease& outputPathLease, SharedRecoveryProcessLease* sharedRecoveryProcessLease)
{
    requireReady(sharedRecoveryProcessLease);
    requireMediaKind(*m_core.project, MediaKind::screenshot);
    if (!isAutomationRun(reservation.lease.owner, reservation.runID) || !m_imageExportOwnership.owns(reservation.lease)
        || !m_outputPath->ownsExportOutputPath(outputPathLease))
        throw AutomationExportError::alreadyExporting();
    if (!m_host.sourceImage())
        throw AutomationExportError::imageNotLoaded();
    m_core.requirePendingEdits(EditorPendingEditRegistry::Reason::export_);
    repairExportFilenameIfNeeded();
    normalizeExportFormatForMediaKind();
    const ImageExportRunSnapshot snapshot(*this);

    const std::uint64_t runID = reservation.runID;
    m_automationExportRunID = runID;
    m_automationExportPhase = { AutomationExportPhase::Exporting { 0 } };
    if (!startImageExport(reservation.lease, snapshot, m_host.exportPreset(), *m_exportFormat, imageExportResolutionScaleForExport(), outputURL,
            outputPathLease, automationExportProgressHandler(runID), automationImageExportCompletion(runID, outputPathLease, snapshot))) {
        m_automationExportPhase = { AutomationExportPhase::Idle {} };
        throw AutomationExportError::alreadyExporting();
    }
    return runID;
}

ImageExporting::Completion EditorExports::automationImageExportCompletion(std::uint64_t runID,
    const ExportOutputPathRegistry::Lease& outputPathLease, const ImageExportRunSnapshot& snapshot, RecoveryRequired onRecoveryRequired)
{
    auto frozen = std::make_shared<const ImageExportRunSnapshot>(snapshot);
    return [weakEditor = m_core.weakReference(*this), runID, outputPathLease, frozen, onRecoveryRequired = std::move(onRecoveryRequired)](
               std::optional<ExportedFile> file, std::exception_ptr error) {
        auto editor = weakEditor.lock();
        if (!editor || !editor->finishAutomationExport(runID, file, error, onRecoveryRequired))
            return;
        if (file && !error)
            editor->recordSuccessfulImageExport(*frozen);
        editor->m_outputPath->releaseExportOutputPath(outputPathLease);
    };
}

std::function<void(double)> EditorExports::automationExportProgressHandler(std::uint64_t runID)
{
    // The report is stored as the exporter gives it: not clamped, rounded or coalesced.
    return [editor = m_core.strongReference(*this), runID, main = &m_core.mainExecutor()](double progress) {
        main->post([weakEditor = std::weak_ptr<EditorExports>(editor), runID, progress] {
            auto current = weakEditor.lock();
            if (!current || current->m_automationExportRunID != runID || !current->m_automationExportPhase.isExporting())
                return;
            current->m_automationExportPhase = { AutomationExportPhase::Exporting { progress } };
        });
    };
}

bool EditorExports::finishAutomationExport(
    std::uint64_t runID, const std::optional<ExportedFile>& file, const std::exception_ptr& error, const RecoveryRequired& onRecoveryRequired)
{
    if (runID != m_automationExportRunID || !m_automationExportPhase.isExporting())
        return false;
    const ExportRecoveryReviewSink review = recoveryReviewSink();
    if (error || !file) {
        try {
            std::rethrow_exception(error);
        } catch (const ExportError& failure) {
            if (failure.kind() == ExportError::Kind::cancelled) {
                m_automationExportPhase = { AutomationExportPhase::Cancelled {} };
            } else if (failure.kind() == ExportError::Kind::outputRecoveryRequired) {
                if (onRecoveryRequired)
                    onRecoveryRequired(failure);
                else if (review.includeFailure)
                    review.includeFailure(failure);
                m_automationExportPhase = { AutomationExportPhase::OutcomeUnknown { failure.message(), failure.paths() } };
            } else {
                m_automationExportPhase = { AutomationExportPhase::Failed { failure.message() } };
            }
        } catch (const std::exception& failure) {
            m_automationExportPhase = { AutomationExportPhase::Failed { errorDescription(failure) } };
        } catch (...) {
            m_automationExportPhase = { AutomationExportPhase::Failed { ExportError::unknown().message() } };
        }
        return true;
    }
    m_automationExportPhase = { AutomationExportPhase::Done { file->outputURL, file->recoveryWarning } };
    if (const auto& warning = file->recoveryWarning; warning && review.includeCurrentExportRecovery)
        review.includeCurrentExportRecovery(file->outputURL, warning->recoveryPaths, warning->journalPath);
    return true;
}

bool EditorExports::cancelAutomationExport()
{
    if (!m_automationExportPhase.isExporting())
        return false;
    if (m_core.project->mediaKind == MediaKind::screenshot) {
        const auto& active = m_imageExportOwnership.activeLease;
        if (!active || !isAutomationRun(active->owner, m_automationExportRunID))
            return false;
        if (!cancelImageExport(ImageExportLease(*active)))
            return false;
    } else {
        if (!m_automationVideoExporter || !m_automationVideoExporter->cancel())
            return false;
        m_automationVideoExporter.reset();
        if (m_automationVideoExportLease) {
            m_videoExportOwnership.release(*m_automationVideoExportLease);
            m_automationVideoExportLease.reset();
        }
    }
    if (const auto lease = m_outputPath->exportOutputPathLease())
        m_outputPath->releaseExportOutputPath(*lease);
    m_automationExportPhase = { AutomationExportPhase::Cancelled {} };
    return true;
}

}
