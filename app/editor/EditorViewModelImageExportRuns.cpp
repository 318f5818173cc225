#include "app/editor/EditorViewModel.h"

#include "app/storage/durable/SharedRecoveryProcessLease.h"

#include <utility>

namespace kestrovane {

namespace {

// Ends a run that could not be handed to an exporter: the holder hears why before it hears the false.
bool failBeforeStart(EditorViewModel& editor, const ImageExportLease& lease, const ImageExporting::Completion& completion, ExportError error)
{
    if (completion)
        completion(std::nullopt, std::make_exception_ptr(std::move(error)));
    editor.imageExportOwnership.release(lease);
    return false;
}

}

bool EditorViewModel::startImageExport(const ImageExportLease& lease, const ImageExportRunSnapshot& snapshot, ExportPreset preset,
    ExportFormat format, double resolutionScale, const Url& outputURL, const std::optional<ExportOutputPathRegistry::Lease>& outputPathLease,
    std::function<void(double)> progressHandler, ImageExporting::Completion completion)
{
    // A second start under the same lease would replace the exporter of the first run, which then
    // never delivers its result, and the lease would be held for ever.
    if (!imageExportOwnership.owns(lease) || imageExporter)
        return false;
    if (!snapshot.sourceImage)
        return failBeforeStart(*this, lease, completion, ExportError::imageNotLoaded());
    auto exporter = m_services.makeImageExporter ? m_services.makeImageExporter() : nullptr;
    if (!exporter)
        return failBeforeStart(*this, lease, completion, ExportError::exportSessionCreationFailed());
    imageExporter = exporter;

    // Progress holds the editor weakly: a run must not keep a closed editor alive for its updates.
    auto forwardProgress = [weakEditor = weak_from_this(), lease, progressHandler = std::move(progressHandler),
                               main = m_services.mainExecutor](double progress) {
        main->post([weakEditor, lease, progressHandler, progress] {
            auto editor = weakEditor.lock();
            if (editor && editor->imageExportOwnership.owns(lease) && progressHandler)
                progressHandler(progress);
        });
    };
    // The result holds the editor until it has run, so that the lease is always given back.
    auto forwardCompletion = [editor = shared_from_this(), lease, completion = std::move(completion)](
                                 std::optional<ExportedFile> file, std::exception_ptr error) {
        if (!editor->imageExportOwnership.owns(lease))
            return;
        editor->imageExporter.reset();
        if (completion)
            completion(std::move(file), std::move(error));
        editor->imageExportOwnership.release(lease);
    };
    exporter->exportProject(snapshot.project, *snapshot.sourceImage, snapshot.mosaicRegions, snapshot.mosaicBlockSize, snapshot.mosaicStyle,
        preset, format, snapshot.jpegQuality, resolutionScale, outputURL, outputPathLease, &SharedRecoveryProcessLease::shared(),
        std::move(forwardProgress), std::move(forwardCompletion));
    return true;
}

bool EditorViewModel::cancelImageExport(const ImageExportLease& lease)
{
    if (!imageExportOwnership.owns(lease))
        return false;
    if (!imageExporter)
        return imageExportOwnership.release(lease);
    // A run that is committing or has finished delivers its result, and that ends the lease.
    if (!imageExporter->cancel())
        return false;
    imageExporter.reset();
    return imageExportOwnership.release(lease);
}

// One assignment per field, so observers see each change; the values are those frozen with the run,
// not the sheet's values now.
void EditorViewModel::recordSuccessfulImageExport(const ImageExportRunSnapshot& snapshot)
{
    recordLastExportSettings(snapshot.settings);
    updateProject([&](Project& changed) { changed.lastImageExportWidthPx = snapshot.widthPx; });
    updateProject([&](Project& changed) { changed.lastImageExportScalePreset = snapshot.scalePreset; });
    updateProject([&](Project& changed) { changed.lastExportJpegQuality = snapshot.jpegQuality; });
}

}
