#pragma once

#include "app/model/export/ExportSettings.h"
#include "app/storage/durable/ExportOutputPathRegistry.h"
#include "app/storage/durable/ExportError.h"
#include "platform/fs/Url.h"

#include <cstdint>
#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace kestrovane {

class Clock;
class ExportRunToken;
class FileSystem;
class WorkerPool;
struct Project;

namespace GifExport {

using Completion = std::function<void(std::optional<ExportedFile>, std::exception_ptr)>;

// Where a run works; every absent one is its production default.
struct Services {
    WorkerPool* pool = nullptr;
    const Clock* clock = nullptr;
    FileSystem* fileSystem = nullptr;
    // The frames a run encodes, as ascending indices into its schedule of `frameCount` frames; every
    // frame when empty. The palette is the whole export's either way, and each frame is composed at its
    // own time, so a trial that encodes a few stretches codes them as the export would.
    std::function<std::vector<std::int64_t>(std::int64_t frameCount)> encodedFrames;
};

// Renders the project into an animated GIF at `outputURL`: sized to fit the encoder, refused before
// anything is written when it would be too large, one palette for all frames, and committed durably
// under the caller's lease. Returns at once; the run works on the pool and calls the completion once,
// on a pool thread, with the file or the failure: an ExportError, or a collaborator's error unchanged.
// The temporary file is removed on every failure.
void performGIFExport(const Project&, ExportPreset, double resolutionScale, double gifQualityPercent, long long gifLoopCount, const Url& outputURL,
    const ExportOutputPathRegistry::Lease&, std::shared_ptr<ExportRunToken>, std::function<void(double)> progressHandler, Completion,
    const Services& = {});

}

}
