#pragma once

#include "app/model/export/ExportSettings.h"
#include "app/storage/durable/ExportOutputPathRegistry.h"
#include "app/storage/durable/ExportError.h"
#include "platform/fs/Url.h"

#include <exception>
#include <functional>
#include <memory>
#include <optional>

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
