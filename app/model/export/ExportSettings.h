#pragma once

#include "platform/geometry/Size.h"
#include "platform/json/EnumRawValues.h"

#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace kestrovane {

// The container of an export.
enum class ExportFormat { mp4, gif, png, jpeg };

// The aspect of an export. Read on its own, an unknown string (after the labels of older versions)
// reads as `automatic`.
enum class ExportPreset { automatic, wide16x9, square1x1, classic4x3, vertical9x16, tall3x4, portrait4x5 };

// How an exported GIF repeats.
enum class GIFLoopMode { infinite, once };

// The output scale of a video or GIF export relative to the source. Read on its own, an unknown
// string (after the labels of older versions) reads as `one`.
enum class ExportResolution { half, twoThirds, one, two };

// The one-click quality profiles of the export sheet.
enum class VideoExportProfile { recommended, highQuality, smallerFile, custom };
enum class GIFExportProfile { smallerFile, recommended, highQuality, custom };
enum class ImageExportProfile { web, retina, custom };

// The scale of an exported still image relative to its base render size; `custom` is an explicit
// width kept by the caller.
enum class ImageExportScalePreset { half, one, two, three, four, custom };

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
    // Labels of older versions; the character between the numbers is U+00D7.
    static constexpr RawValueCase<ExportPreset> olderRawValues[] = {
        { ExportPreset::automatic, "Original" },
        { ExportPreset::wide16x9, "1920\xC3\x97"
                                  "1080 (16:9)" },
        { ExportPreset::wide16x9, "1280\xC3\x97"
                                  "720 (16:9)" },
        { ExportPreset::vertical9x16, "1080\xC3\x97"
                                      "1920 (9:16)" },
        { ExportPreset::square1x1, "1080\xC3\x97"
                                   "1080 (1:1)" },
    };
    static constexpr ExportPreset decodingFallback = ExportPreset::automatic;
};

template<>
struct EnumRawValues<GIFLoopMode> {
    static constexpr std::string_view typeName = "GIFLoopMode";
    static constexpr RawValueCase<GIFLoopMode> cases[] = {
        { GIFLoopMode::infinite, "infinite" },
        { GIFLoopMode::once, "once" },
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
    // Labels of older versions. They meant something else than the scale labels agents send today
    // ("1x" was the half-size export), so they are for stored values only and must never read agent
    // input.
    static constexpr RawValueCase<ExportResolution> olderRawValues[] = {
        { ExportResolution::half, "1x" },
        { ExportResolution::half, "original" },
        { ExportResolution::half, "0.5x" },
        { ExportResolution::one, "2x" },
        { ExportResolution::one, "retina" },
        { ExportResolution::twoThirds, "0.67x" },
    };
    static constexpr ExportResolution decodingFallback = ExportResolution::one;
};

template<>
struct EnumRawValues<VideoExportProfile> {
    static constexpr std::string_view typeName = "VideoExportProfile";
    static constexpr RawValueCase<VideoExportProfile> cases[] = {
        { VideoExportProfile::recommended, "recommended" },
        { VideoExportProfile::highQuality, "highQuality" },
        { VideoExportProfile::smallerFile, "smallerFile" },
        { VideoExportProfile::custom, "custom" },
    };
};

template<>
struct EnumRawValues<GIFExportProfile> {
    static constexpr std::string_view typeName = "GIFExportProfile";
    static constexpr RawValueCase<GIFExportProfile> cases[] = {
        { GIFExportProfile::smallerFile, "smallerFile" },
        { GIFExportProfile::recommended, "recommended" },
        { GIFExportProfile::highQuality, "highQuality" },
        { GIFExportProfile::custom, "custom" },
    };
};

template<>
struct EnumRawValues<ImageExportProfile> {
    static constexpr std::string_view typeName = "ImageExportProfile";
    static constexpr RawValueCase<ImageExportProfile> cases[] = {
        { ImageExportProfile::web, "web" },
        { ImageExportProfile::retina, "retina" },
        { ImageExportProfile::custom, "custom" },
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

// Extensions (lower case, without a dot) that an output path for the format may carry.
std::span<const std::string_view> acceptedFileExtensions(ExportFormat);
bool isImageFormat(ExportFormat);

// The raw strings first, then the labels of older versions; none for any other string.
std::optional<ExportPreset> exportPresetPersistedValue(std::string_view stored);
std::optional<ExportResolution> exportResolutionPersistedValue(std::string_view stored);

// The six presets the aspect picker offers; `portrait4x5` still reads, writes and renders but is not
// offered.
std::span<const ExportPreset> exportPresetPickerCases();
// "16:9" and the like; none for `automatic`.
std::optional<std::string_view> ratioText(ExportPreset);
// Width ÷ height; none for `automatic`, which keeps the source's own aspect.
std::optional<double> aspectRatio(ExportPreset);

double scaleFactor(ExportResolution);
// None for `custom`.
std::optional<double> scaleFactor(ImageExportScalePreset);

// The localized labels of the export sheet; the English label where no translation exists.
std::string displayName(ExportPreset);
std::string displayName(VideoExportProfile);
std::string displayName(GIFExportProfile);
std::string displayName(ImageExportProfile);
// The line under a profile's name in the export sheet, localized.
std::string exportSheetSubtitle(VideoExportProfile);
std::string exportSheetSubtitle(GIFExportProfile);

// The pair a video or GIF profile stands for.
struct ExportQualitySettings {
    ExportResolution resolution = ExportResolution::one;
    // 0…100.
    double qualityPercent = 0;

    bool operator==(const ExportQualitySettings&) const = default;
};
using VideoExportSettings = ExportQualitySettings;
using GIFExportSettings = ExportQualitySettings;

// The settings of a profile for a source of that pixel size (none counts as 0 pixels).
VideoExportSettings settings(VideoExportProfile, std::optional<Size> sourcePixelSize);
GIFExportSettings settings(GIFExportProfile, std::optional<Size> sourcePixelSize);

// Whether an MP4 at that quality is one made to be shared: at or below the Share profile's quality.
bool isShareableVideoQuality(double qualityPercent);

// The first profile whose settings for the source have the same resolution and a quality within 0.5;
// `custom` when none has.
VideoExportProfile resolvedVideoExportProfile(std::optional<Size> sourcePixelSize, ExportResolution, double qualityPercent);
GIFExportProfile resolvedGIFExportProfile(std::optional<Size> sourcePixelSize, ExportResolution, double qualityPercent);

}
