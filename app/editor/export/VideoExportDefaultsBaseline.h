#pragma once

#include "app/model/export/ExportSettings.h"

namespace kestrovane {

// The five export values of the sheet taken as one value: what an export run keeps as its settings,
// and what the defaults logic compares before and after it waits for the source. Equal only when every
// field is, the qualities compared exactly.
struct VideoExportDefaultsBaseline {
    ExportPreset preset = ExportPreset::automatic;
    ExportFormat format = ExportFormat::mp4;
    ExportResolution resolution = ExportResolution::one;
    double videoQualityPercent = 0;
    double gifQualityPercent = 0;

    bool operator==(const VideoExportDefaultsBaseline&) const = default;
};

}
