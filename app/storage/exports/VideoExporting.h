#pragma once

#include "app/model/export/ExportSettings.h"
#include "app/storage/durable/ExportError.h"
#include "app/storage/durable/ExportOutputPathRegistry.h"
#include "platform/fs/Url.h"

#include <exception>
#include <functional>
#include <optional>

namespace kestrovane {

class SharedRecoveryProcessLease;
struct Project;

// What renders a project into a movie or GIF file for the surfaces that export: one object per surface,
// one active run per object. The export writers provide it; the layers below only drive it.
class VideoExporting {
public:
    // Fractions from 0 to 1, called from the exporter's own threads.
    using ProgressHandler = std::function<void(double)>;
    // Told, from the exporter's own threads, before a video is tried again with a fallback encoder.
    using FallbackRetry = std::function<void()>;
    // Exactly one of the file and the error; called once, on the main thread, unless the run was
    // cancelled first.
    using Completion = std::function<void(std::optional<ExportedFile>, std::exception_ptr)>;

    virtual ~VideoExporting() = default;

    // Returns at once. With a recovery lease, refuses while the lease is not ready; then cancels this
    // object's previous run, binds the output (under the given output-path lease, if any) and renders
    // the project into `outputURL` in the background: an MP4 file at the video quality percent, or a GIF
    // at the GIF quality and loop count. A refusal arrives through the completion as well.
    virtual void exportProject(const Project&, ExportPreset preset, ExportFormat format, double resolutionScale, double videoQualityPercent,
        double gifQualityPercent, long long gifLoopCount, const Url& outputURL, const std::optional<ExportOutputPathRegistry::Lease>& outputPathLease,
        SharedRecoveryProcessLease* sharedRecoveryProcessLease, ProgressHandler progressHandler, FallbackRetry onFallbackRetry, Completion completion)
        = 0;

    // Cancels the active run unless it is already committing or finished; whether one was cancelled. A
    // cancelled run never calls its completion.
    virtual bool cancel() = 0;
};

}
