#include "app/model/export/ExportSettings.h"

#include "platform/text/Localizer.h"

#include <cmath>

namespace kestrovane {

namespace {

// Pixel counts of 3840 × 2160, 2560 × 1440, 1920 × 1080 and 1280 × 720.
constexpr double uhdPixels = 8'294'400;
constexpr double qhdPixels = 3'686'400;
constexpr double fullHDPixels = 2'073'600;
constexpr double hdPixels = 921'600;

double pixelCount(std::optional<Size> size)
{
    if (!size)
        return 0;
    double count = std::fabs(size->width * size->height);
    return std::isnan(count) ? 0 : count;
}

std::string localized(std::string_view english)
{
    return Localizer::shared().localizedString(english);
}

template<typename Profile, std::size_t count>
Profile resolvedProfile(const Profile (&order)[count], Profile custom, std::optional<Size> size, ExportResolution resolution, double quality)
{
    for (Profile profile : order) {
        auto candidate = settings(profile, size);
        if (candidate.resolution == resolution && std::fabs(candidate.qualityPercent - quality) <= 0.5)
            return profile;
    }
    return custom;
}

}

std::span<const std::string_view> acceptedFileExtensions(ExportFormat format)
{
    static constexpr std::string_view mp4[] = { "mp4" };
    static constexpr std::string_view gif[] = { "gif" };
    static constexpr std::string_view png[] = { "png" };
    static constexpr std::string_view jpeg[] = { "jpg", "jpeg" };
    switch (format) {
    case ExportFormat::mp4:
        return mp4;
    case ExportFormat::gif:
        return gif;
    case ExportFormat::png:
        return png;
    case ExportFormat::jpeg:
        break;
    }
    return jpeg;
}

bool isImageFormat(ExportFormat format)
{
    return format == ExportFormat::png || format == ExportFormat::jpeg;
}

std::optional<ExportPreset> exportPresetPersistedValue(std::string_view stored)
{
    return enumFromStoredValue<ExportPreset>(stored);
}

std::optional<ExportResolution> exportResolutionPersistedValue(std::string_view stored)
{
    return enumFromStoredValue<ExportResolution>(stored);
}

std::span<const ExportPreset> exportPresetPickerCases()
{
    static constexpr ExportPreset cases[] = { ExportPreset::automatic, ExportPreset::square1x1, ExportPreset::tall3x4,
        ExportPreset::vertical9x16, ExportPreset::classic4x3, ExportPreset::wide16x9 };
    return cases;
}

std::optional<std::string_view> ratioText(ExportPreset preset)
{
    switch (preset) {
    case ExportPreset::automatic:
        return std::nullopt;
    case ExportPreset::wide16x9:
        return "16:9";
    case ExportPreset::square1x1:
        return "1:1";
    case ExportPreset::classic4x3:
        return "4:3";
    case ExportPreset::vertical9x16:
        return "9:16";
    case ExportPreset::tall3x4:
        return "3:4";
    case ExportPreset::portrait4x5:
        break;
    }
    return "4:5";
}

std::optional<double> aspectRatio(ExportPreset preset)
{
    switch (preset) {
    case ExportPreset::automatic:
        return std::nullopt;
    case ExportPreset::wide16x9:
        return 16.0 / 9.0;
    case ExportPreset::square1x1:
        return 1.0;
    case ExportPreset::classic4x3:
        return 4.0 / 3.0;
    case ExportPreset::vertical9x16:
        return 9.0 / 16.0;
    case ExportPreset::tall3x4:
        return 3.0 / 4.0;
    case ExportPreset::portrait4x5:
        break;
    }
    return 4.0 / 5.0;
}

double scaleFactor(ExportResolution resolution)
{
    switch (resolution) {
    case ExportResolution::half:
        return 0.5;
    case ExportResolution::twoThirds:
        return 2.0 / 3.0;
    case ExportResolution::one:
        return 1.0;
    case ExportResolution::two:
        break;
    }
    return 2.0;
}

std::optional<double> scaleFactor(ImageExportScalePreset preset)
{
    switch (preset) {
    case ImageExportScalePreset::half:
        return 0.5;
    case ImageExportScalePreset::one:
        return 1.0;
    case ImageExportScalePreset::two:
        return 2.0;
    case ImageExportScalePreset::three:
        return 3.0;
    case ImageExportScalePreset::four:
        return 4.0;
    case ImageExportScalePreset::custom:
        break;
    }
    return std::nullopt;
}

std::string displayName(ExportPreset preset)
{
    switch (preset) {
    case ExportPreset::automatic:
        return localized("Auto");
    case ExportPreset::wide16x9:
        return localized("Widescreen");
    case ExportPreset::square1x1:
        return localized("Square");
    case ExportPreset::classic4x3:
        return localized("Landscape");
    case ExportPreset::vertical9x16:
        return localized("Story");
    case ExportPreset::tall3x4:
    case ExportPreset::portrait4x5:
        break;
    }
    return localized("Portrait");
}

std::string displayName(VideoExportProfile profile)
{
    switch (profile) {
    case VideoExportProfile::recommended:
        return localized("Standard");
    case VideoExportProfile::highQuality:
        return localized("Best Quality");
    case VideoExportProfile::smallerFile:
        return localized("Share");
    case VideoExportProfile::custom:
        break;
    }
    return localized("Custom");
}

std::string displayName(GIFExportProfile profile)
{
    switch (profile) {
    case GIFExportProfile::smallerFile:
        return localized("Share");
    case GIFExportProfile::recommended:
        return localized("Standard");
    case GIFExportProfile::highQuality:
        return localized("Best Quality");
    case GIFExportProfile::custom:
        break;
    }
    return localized("Custom");
}

std::string displayName(ImageExportProfile profile)
{
    switch (profile) {
    case ImageExportProfile::web:
        return localized("Original");
    case ImageExportProfile::retina:
        return localized("Retina");
    case ImageExportProfile::custom:
        break;
    }
    return localized("Custom");
}

std::string exportSheetSubtitle(VideoExportProfile profile)
{
    switch (profile) {
    case VideoExportProfile::recommended:
        return localized("Default for most videos");
    case VideoExportProfile::highQuality:
        return localized("For crisp text");
    case VideoExportProfile::smallerFile:
        return localized("For chat and quick review");
    case VideoExportProfile::custom:
        break;
    }
    return localized("Manual settings");
}

std::string exportSheetSubtitle(GIFExportProfile profile)
{
    switch (profile) {
    case GIFExportProfile::recommended:
        return localized("Balanced motion and file size");
    case GIFExportProfile::highQuality:
        return localized("Smooth, crisp playback");
    case GIFExportProfile::smallerFile:
        return localized("Compact export for chat");
    case GIFExportProfile::custom:
        break;
    }
    return localized("Manual settings");
}

VideoExportSettings settings(VideoExportProfile profile, std::optional<Size> size)
{
    const double pixels = pixelCount(size);
    const ExportResolution standard = pixels >= uhdPixels ? ExportResolution::twoThirds : ExportResolution::one;
    switch (profile) {
    case VideoExportProfile::recommended:
    case VideoExportProfile::custom:
        return { standard, 70 };
    case VideoExportProfile::highQuality:
        return { ExportResolution::one, 85 };
    case VideoExportProfile::smallerFile:
        break;
    }
    if (pixels >= uhdPixels)
        return { ExportResolution::half, 55 };
    return { pixels >= qhdPixels ? ExportResolution::twoThirds : ExportResolution::one, 55 };
}

GIFExportSettings settings(GIFExportProfile profile, std::optional<Size> size)
{
    const double pixels = pixelCount(size);
    switch (profile) {
    case GIFExportProfile::smallerFile:
        return { pixels < fullHDPixels ? ExportResolution::twoThirds : ExportResolution::half, 25 };
    case GIFExportProfile::highQuality:
        return { pixels < qhdPixels ? ExportResolution::one : ExportResolution::twoThirds, 100 };
    case GIFExportProfile::recommended:
    case GIFExportProfile::custom:
        break;
    }
    if (pixels >= qhdPixels)
        return { ExportResolution::half, 65 };
    return { pixels >= hdPixels ? ExportResolution::twoThirds : ExportResolution::one, 65 };
}

bool isShareableVideoQuality(double qualityPercent)
{
    // The Share quality is the same for every source size.
    return qualityPercent <= settings(VideoExportProfile::smallerFile, std::nullopt).qualityPercent;
}

VideoExportProfile resolvedVideoExportProfile(std::optional<Size> size, ExportResolution resolution, double quality)
{
    static constexpr VideoExportProfile order[] = { VideoExportProfile::smallerFile, VideoExportProfile::recommended, VideoExportProfile::highQuality };
    return resolvedProfile(order, VideoExportProfile::custom, size, resolution, quality);
}

GIFExportProfile resolvedGIFExportProfile(std::optional<Size> size, ExportResolution resolution, double quality)
{
    static constexpr GIFExportProfile order[] = { GIFExportProfile::smallerFile, GIFExportProfile::recommended, GIFExportProfile::highQuality };
    return resolvedProfile(order, GIFExportProfile::custom, size, resolution, quality);
}

}
