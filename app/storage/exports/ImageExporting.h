#pragma once

#include "app/model/annotations/MosaicStyle.h"
#include "app/model/export/ExportSettings.h"
#include "app/storage/durable/ExportError.h"
#include "app/storage/durable/ExportOutputPathRegistry.h"
#include "platform/fs/Url.h"
#include "platform/geometry/Rect.h"

#include <QImage>

#include <exception>
#include <functional>
#include <optional>
#include <vector>

namespace kestrovane {

class SharedRecoveryProcessLease;
struct Project;

// What renders an edited screenshot into a PNG or JPEG file for the surfaces that export: one object
// per surface, one active run per object. The export writers provide it; the layers below only drive
// it.
class ImageExporting {
public:
    // 0, 0.5 and 1, called on the main thread while the run is still the object's own.
    using ProgressHandler = std::function<void(double)>;
    // Exactly one of the file and the error; called once, on the main thread, unless the run was
    // cancelled first or the object was gone before the run started.
    using Completion = std::function<void(std::optional<ExportedFile>, std::exception_ptr)>;

    virtual ~ImageExporting() = default;

    // Returns at once. With a recovery lease, refuses while the lease is not ready; then cancels this
    // object's previous run, binds the output (under the given output-path lease, if any) and renders
    // the project from `sourceImage` into `outputURL` in the background: a JPEG at `jpegQuality` for
    // `jpeg`, a PNG for every other format. Mosaic regions are unit rectangles of the source, origin
    // top left. A refusal arrives through the completion as well.
    virtual void exportProject(const Project&, const QImage& sourceImage, const std::vector<Rect>& mosaicRegions, double mosaicBlockSize,
        MosaicStyle mosaicStyle, ExportPreset preset, ExportFormat format, double jpegQuality, double resolutionScale, const Url& outputURL,
        const std::optional<ExportOutputPathRegistry::Lease>& outputPathLease, SharedRecoveryProcessLease* sharedRecoveryProcessLease,
        ProgressHandler progressHandler, Completion completion)
        = 0;

    // Cancels the active run unless it is already committing or finished; whether one was cancelled. A
    // cancelled run never calls its completion.
    virtual bool cancel() = 0;
};

}
