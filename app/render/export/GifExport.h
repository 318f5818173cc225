#pragma once

#include "app/model/export/ExportSettings.h"
#include "app/storage/durable/ExportOutputPathRegistry.h"
#include "app/storage/durable/ExportError.h"
#include "platform/fs/Url.h"

#include <functional>

namespace kestrovane {

class Clock;
class ExportRunToken;
struct Project;

namespace GifExport {

// Renders the project into an animated GIF at `outputURL`: sized to fit the encoder, refused before
// anything is written when it would be too large, one palette for all frames, and committed durably
// under the caller's lease. Throws ExportError, or a collaborator's error unchanged; the temporary
// file is removed on every failure.
ExportedFile performGIFExport(const Project&, ExportPreset, double resolutionScale, double gifQualityPercent, long long gifLoopCount,
    const Url& outputURL, const ExportOutputPathRegistry::Lease&, ExportRunToken&, const std::function<void(double)>& progressHandler, const Clock&);

}

}
