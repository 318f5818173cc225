#include "app/ui/export/ExportSheetController.h"

#include "app/editor/EditorViewModel.h"
#include "app/editor/export/EditorExports.h"
#include "app/editor/export/runs/ExportOutputPathSlot.h"
#include "app/editor/look/EditorLook.h"
#include "app/model/export/VideoExportDefaults.h"
#include "app/storage/exports/VideoExporting.h"
#include "app/ui/export/ExportPreviewRequest.h"
#include "platform/exec/MainExecutor.h"

#include <utility>

namespace kestrovane {

ExportSheetController::ExportSheetController(std::shared_ptr<EditorViewModel> viewModel, Environment environment)
    : m_viewModel(std::move(viewModel))
    , m_environment(std::move(environment))
    , m_shownFormat(*m_viewModel->exports().exportFormat())
    , m_lifetime(std::make_shared<ExportSheetController*>(this))
{
    // A property announces its new value before it stores it; the reaction reads the model afterwards,
    // on the next turn.
    m_presetObservation = m_viewModel->look().exportPreset().changes().connect([this](const ExportPreset&) {
        later(0, [](ExportSheetController& sheet) { sheet.exportPresetChanged(); });
    });
    m_formatObservation = m_viewModel->exports().exportFormat().changes().connect([this](const ExportFormat&) {
        later(0, [](ExportSheetController& sheet) { sheet.exportFormatChanged(*sheet.m_viewModel->exports().exportFormat()); });
    });
}

ExportSheetController::~ExportSheetController()
{
    if (m_videoDefaultsPreparationTask)
        m_videoDefaultsPreparationTask->request_stop();
}

bool ExportSheetController::stopTask(std::optional<std::stop_source>& task)
{
    if (!task)
        return false;
    task->request_stop();
    task.reset();
    return true;
}

void ExportSheetController::later(double seconds, std::function<void(ExportSheetController&)> step)
{
    m_environment.mainExecutor->postAfter(seconds, [lifetime = std::weak_ptr(m_lifetime), step = std::move(step)] {
        if (const auto alive = lifetime.lock())
            step(**alive);
    });
}

void ExportSheetController::handleAppear()
{
    auto& model = *m_viewModel;
    model.exports().normalizeExportFormatForMediaKind();
    m_shownFormat = *model.exports().exportFormat();
    const bool isScreenshot = model.project->mediaKind == MediaKind::screenshot;
    if (isScreenshot)
        model.exports().syncImageExportWidthFromPreset();
    if (!isScreenshot && !m_state.videoDefaultsSessionID) {
        const Uuid sessionID = model.exports().beginExportSheetSession();
        m_state.videoDefaultsSessionID = sessionID;
        startVideoDefaultsPreparation(sessionID);
    }
    regeneratePreview();
}

void ExportSheetController::startVideoDefaultsPreparation(const Uuid& sessionID)
{
    const auto baseline = m_viewModel->exports().currentVideoExportDefaultsBaseline();
    if (m_videoDefaultsPreparationTask)
        m_videoDefaultsPreparationTask->request_stop();
    std::stop_source task;
    m_videoDefaultsPreparationTask = task;
    later(0, [sessionID, baseline, stop = task.get_token()](ExportSheetController& sheet) {
        if (stop.stop_requested())
            return;
        const auto& defaults = sheet.m_environment.userDefaults;
        auto stored = defaults ? VideoExportDefaultsStore::load(*defaults) : std::nullopt;
        sheet.m_viewModel->exports().prepareVideoExportDefaultsIfNeeded(sessionID, baseline, std::move(stored), stop);
    });
}

void ExportSheetController::exportPresetChanged()
{
    if (m_viewModel->project->mediaKind == MediaKind::screenshot)
        m_viewModel->exports().syncImageExportWidthFromPreset();
    regeneratePreview();
}

void ExportSheetController::exportFormatChanged(ExportFormat format)
{
    if (format == m_shownFormat)
        return;
    m_shownFormat = format;
    switch (format) {
    case ExportFormat::png:
    case ExportFormat::jpeg:
        m_viewModel->exports().syncImageExportWidthFromPreset();
        break;
    case ExportFormat::gif: {
        const auto& defaults = m_environment.userDefaults;
        m_viewModel->exports().applyGIFExportDefaultsIfNeeded(m_state.videoDefaultsSessionID, m_viewModel->exports().currentVideoExportDefaultsBaseline(),
            defaults ? VideoExportDefaultsStore::load(*defaults) : std::nullopt);
        break;
    }
    case ExportFormat::mp4:
        break;
    }
}

void ExportSheetController::regeneratePreview()
{
    if (m_viewModel->project->mediaKind != MediaKind::screenshot || !m_environment.generateScreenshotThumbnail)
        return;
    const auto scale = m_environment.screenScale ? m_environment.screenScale() : std::nullopt;
    m_environment.generateScreenshotThumbnail(ExportPreviewRequest::maximumPixelSize(scale));
}

void ExportSheetController::primaryAction()
{
    if (m_environment.startExport)
        m_environment.startExport();
}

void ExportSheetController::notePanelHeight(double height)
{
    const auto before = m_state.panelMeasurement;
    m_state.panelMeasurement.note(height);
    if (m_state.panelMeasurement != before)
        m_changed.emit();
}

void ExportSheetController::releaseRunOutputPath()
{
    if (runOutputPathLease && m_viewModel->exports().outputPath().ownsExportOutputPath(*runOutputPathLease))
        m_viewModel->exports().outputPath().releaseExportOutputPath(*runOutputPathLease);
    runOutputPathLease.reset();
}

void ExportSheetController::handleDisappear()
{
    const bool hadPreparationTask = stopTask(exportPreparationTask);
    stopTask(m_videoDefaultsPreparationTask);
    stopTask(thumbnailTask);
    ++m_state.thumbnailGeneration;
    m_viewModel->exports().endExportSheetSession(m_state.videoDefaultsSessionID);
    m_state.videoDefaultsSessionID.reset();

    const bool hasRun = m_state.isExporting || m_state.imageExportLease || m_state.videoExportLease;
    if (hasRun) {
        bool cleanUp = false;
        if (m_viewModel->project->mediaKind == MediaKind::screenshot) {
            cleanUp = m_state.imageExportLease && m_viewModel->exports().cancelImageExport(*m_state.imageExportLease);
        } else if (m_state.videoExportLease) {
            // The exporter is asked only while the run writes.
            const bool stopped = hadPreparationTask || !m_state.isExporting || (m_environment.exporter && m_environment.exporter->cancel());
            cleanUp = stopped && m_viewModel->exports().videoExportOwnership().release(*m_state.videoExportLease);
        }
        if (cleanUp) {
            m_state.imageExportLease.reset();
            m_state.videoExportLease.reset();
            releaseRunOutputPath();
        }
    }
    m_state.isExporting = false;
    m_changed.emit();
}

void ExportSheetController::cancelExport()
{
    const bool hadPreparationTask = stopTask(exportPreparationTask);
    auto& model = *m_viewModel;
    if (model.project->mediaKind == MediaKind::screenshot) {
        if (!m_state.imageExportLease)
            return;
        // Someone else ended the run (automation, the editor's clean-up): nothing is left to cancel,
        // and its end will not reach this sheet.
        if (!model.exports().imageExportOwnership().owns(*m_state.imageExportLease)) {
            endCancelledRun();
            return;
        }
        if (!model.exports().cancelImageExport(*m_state.imageExportLease))
            return;
    } else {
        if (!m_state.videoExportLease)
            return;
        if (!model.exports().videoExportOwnership().owns(*m_state.videoExportLease)) {
            endCancelledRun();
            return;
        }
        // A completion already on its way keeps the run.
        if (!hadPreparationTask && !(m_environment.exporter && m_environment.exporter->cancel()))
            return;
        if (!model.exports().videoExportOwnership().release(*m_state.videoExportLease))
            return;
    }
    endCancelledRun();
}

void ExportSheetController::endCancelledRun()
{
    m_state.imageExportLease.reset();
    m_state.videoExportLease.reset();
    releaseRunOutputPath();
    m_state.isExporting = false;
    m_state.exportCancelled = true;
    m_changed.emit();
    later(cancelledNoticeSeconds, [](ExportSheetController& sheet) {
        sheet.m_state.exportCancelled = false;
        sheet.m_changed.emit();
    });
}

}
