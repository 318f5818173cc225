#pragma once

#include "platform/json/EnumRawValues.h"

#include <optional>
#include <string_view>

namespace kestrovane {

// The aspect of an export.
enum class ExportPreset { automatic, wide16x9, square1x1, classic4x3, vertical9x16, tall3x4, portrait4x5 };

enum class ExportFormat { mp4, gif, png, jpeg };

// The output scale of a video export.
enum class ExportResolution { half, twoThirds, one, two };

enum class ImageExportScalePreset { half, one, two, three, four, custom };

template<>
struct EnumRawValues<ExportPreset> {
    static constexpr std::string_view typeName = "ExportPreset";
    static constexpr RawValueCase<ExportPreset> cases[] = {
        { ExportPreset::automatic, "auto" },
        { ExportPreset::wide16x9, "wide16x9" },
        { ExportPreset::square1x1, "square1x1" },
        { ExportPreset::classic4x3, "classic4x3" },
        { ExportPreset::vertical9x16, "vertical9x16" },
        { ExportPreset::tall3x4, "tall3x4" },
        { ExportPreset::portrait4x5, "portrait4x5" },
    };
};

template<>
struct EnumRawValues<ExportFormat> {
    static constexpr std::string_view typeName = "ExportFormat";
    static constexpr RawValueCase<ExportFormat> cases[] = {
        { ExportFormat::mp4, "mp4" },
        { ExportFormat::gif, "gif" },
        { ExportFormat::png, "png" },
        { ExportFormat::jpeg, "jpeg" },
    };
};

template<>
struct EnumRawValues<ExportResolution> {
    static constexpr std::string_view typeName = "ExportResolution";
    static constexpr RawValueCase<ExportResolution> cases[] = {
        { ExportResolution::half, "half" },
        { ExportResolution::twoThirds, "twoThirds" },
        { ExportResolution::one, "one" },
        { ExportResolution::two, "two" },
    };
};

template<>
struct EnumRawValues<ImageExportScalePreset> {
    static constexpr std::string_view typeName = "ImageExportScalePreset";
    static constexpr RawValueCase<ImageExportScalePreset> cases[] = {
        { ImageExportScalePreset::half, "0.5x" },
        { ImageExportScalePreset::one, "1x" },
        { ImageExportScalePreset::two, "2x" },
        { ImageExportScalePreset::three, "3x" },
        { ImageExportScalePreset::four, "4x" },
        { ImageExportScalePreset::custom, "custom" },
    };
};

// The resolution meant by a label stored in an older file. These labels meant something else than
// the scale labels agents send today ("1x" was the half-size export), so this rule is for stored
// files only and must never read agent input.
std::optional<ExportResolution> exportResolutionPersistedValue(std::string_view stored);

}
