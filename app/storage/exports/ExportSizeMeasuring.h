#pragma once

#include "app/model/export/ExportSettings.h"

#include <cstdint>
#include <functional>
#include <optional>

namespace kestrovane {

struct Project;

// What weighs an export before it runs, from the recording's own pictures: the export writers
// provide it; the layers below only ask it. One measurement at a time per object.
class ExportSizeMeasuring {
public:
    // The bytes the whole export would take, none when the measurement failed; called once, on the
    // main thread, unless the measurement was cancelled first.
    using Completion = std::function<void(std::optional<std::int64_t>)>;

    virtual ~ExportSizeMeasuring() = default;

    // Returns at once and works in the background; a measurement still running is cancelled first.
    // `exportDuration` is the length of the edited timeline in seconds, speeds applied.
    virtual void measure(const Project&, ExportPreset, ExportFormat, double resolutionScale, double qualityPercent, double exportDuration,
        Completion) = 0;
    virtual void cancel() = 0;
};

}
