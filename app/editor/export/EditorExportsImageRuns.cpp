#include "app/editor/export/EditorExports.h"

#include "app/editor/core/EditorCore.h"
#include "platform/exec/MainExecutor.h"
#include "app/storage/durable/SharedRecoveryProcessLease.h"

#include <utility>

namespace kestrovane {

namespace {

// Ends a run that could not be handed to an exporter: the holder hears why before it hears the false.
bool failBeforeStart(ImageExportOwnershipState& ownership, const ImageExportLease& lease, const ImageExporting::Completion& completion,
    ExportError error)
{
    if (completion)
        completion(std::nullopt, std::make_exception_ptr(std::move(error)));
    ownership.release(lease);
    return false;
}

}

bool EditorExports::startImageExport(const ImageExportLease& lease, const ImageExportRunSnapshot& snapshot, ExportPreset preset,
    ExportFormat format, double resolutionScale, const Url& outputURL, const std::optional<ExportOutputPathRegistry::Lease>& outputPathLease,
    std::function<void(double)> progressHandler, ImageExporting::Completion completion)
{
    // A second start under the same lease would replace the exporter of the first run, which then
    // never delivers its result, and the lease would be held for ever.
    if (!m_imageExportOwnership.owns(lease) || m_imageExporter)
        return false;
    if (!snapshot.sourceImage)
        return failBeforeStart(m_imageExportOwnership, lease, completion, ExportError::imageNotLoaded());
    auto exporter = m_services.makeImageExporter ? m_services.makeImageExporter() : nullptr;
    if (!exporter)
        return failBeforeStart(m_imageExportOwnership, lease, completion, ExportError::exportSessionCreationFailed());
    m_imageExporter = exporter;

    // Progress holds the editor weakly: a run must not keep a closed editor alive for its updates.
    auto forwardProgress = [weakEditor = m_core.weakReference(*this), lease, progressHandler = std::move(progressHandler),
                               main = &m_core.mainExecutor()](double progress) {
        main->post([weakEditor, lease, progressHandler, progress] {
            auto editor = weakEditor.lock();
            if (editor && editor->m_imageExportOwnership.owns(lease) && progressHandler)
                progressHandler(progress);
        });
    };
    // The result holds the editor until it has run, so that the lease is always given back.
    auto forwardCompletion = [editor = m_core.strongReference(*this), lease, completion = std::move(completion)](
                                 std::optional<ExportedFile> file, std::exception_ptr error) {
        if (!editor->m_imageExportOwnership.owns(lease))
            return;
        editor->m_imageExporter.reset();
        if (completion)
            completion(std::move(file), std::move(error));
        editor->m_imageExportOwnership.release(lease);
    };
    exporter->exportProject(snapshot.project, *snapshot.sourceImage, snapshot.mosaicRegions, snapshot.mosaicBlockSize, snapshot.mosaicStyle,
        preset, format, snapshot.jpegQuality, resolutionScale, outputURL, outputPathLease, &SharedRecoveryProcessLease::shared(),
        std::move(forwardProgress), std::move(forwardCompletion));
    return true;
}

bool EditorExports::cancelImageExport(const ImageExportLease& lease)
{
    if (!m_imageExportOwnership.owns(lease))
        return false;
    if (!m_imageExporter)
        return m_imageExportOwnership.release(lease);
    // A run that is committing or has finished delivers its result, and that ends the lease.
    if (!m_imageExporter->cancel())
        return false;
    m_imageExporter.reset();
    return m_imageExportOwnership.release(lease);
}

// One assignment per field, so observers see each change; the values are those frozen with the run,
// not the sheet's values now.
void EditorExports::recordSuccessfulImageExport(const ImageExportRunSnapshot& snapshot)
{
    recordLastExportSettings(snapshot.settings);
    m_core.updateProject([&](Project& changed) { changed.lastImageExportWidthPx = snapshot.widthPx; });
    m_core.updateProject([&](Project& changed) { changed.lastImageExportScalePreset = snapshot.scalePreset; });
    m_core.updateProject([&](Project& changed) { changed.lastExportJpegQuality = snapshot.jpegQuality; });
}

}
