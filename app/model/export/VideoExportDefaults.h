#pragma once

#include "app/model/export/ExportSettings.h"

#include <nlohmann/json_fwd.hpp>
#include <optional>

namespace kestrovane {

class DefaultsReading;
class UserDefaults;

// The video export settings the user last chose by hand, remembered across projects.
struct StoredVideoExportDefaults {
    std::optional<ExportResolution> resolution;
    // 0…100.
    std::optional<double> videoQualityPercent;
    std::optional<double> gifQualityPercent;

    // Missing or null keys are absent; an unknown resolution string reads by the resolution's own rule.
    static StoredVideoExportDefaults decode(const nlohmann::json&, const CodingPath& = {});
    // Only the present fields; fails with invalidValue for a non-finite percentage.
    static nlohmann::json encode(const StoredVideoExportDefaults&, const CodingPath& = {});

    bool operator==(const StoredVideoExportDefaults&) const = default;
};

// Keeps the record under "export.video.defaults" as compact JSON data.
namespace VideoExportDefaultsStore {

inline constexpr const char* key = "export.video.defaults";

// A percentage at or below 0 is 0, one above 100 is 100; others pass unchanged.
double clampedPercent(double);

// The record with its percentages clamped; none when nothing readable is stored.
std::optional<StoredVideoExportDefaults> load(const DefaultsReading&);

// Stores the record with its percentages clamped; a record with no field removes the key. Returns
// whether the change was stored; on failure the stored value stays as it was.
bool save(const StoredVideoExportDefaults&, UserDefaults&);

}

}
