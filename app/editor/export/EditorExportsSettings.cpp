#include "app/editor/export/EditorExports.h"

#include "app/editor/core/EditorCore.h"
#include "app/model/export/ExportEncoding.h"
#include "app/model/project/VideoExportGeometry.h"
#include "platform/defaults/UserDefaults.h"
#include "platform/text/FixedPointText.h"
#include "platform/text/TextTrimming.h"

#include <algorithm>
#include <cmath>
#include <iterator>

namespace kestrovane {

namespace {

constexpr double smallestImageWidth = 2;
constexpr double largestImageSide = 8192;
constexpr double largestImageArea = 48'000'000;
constexpr double imageAreaSafetyFactor = 0.999;
constexpr double smallestImageScale = 0.01;
constexpr double filenameScaleTolerance = 0.01;

struct ImageProfilePreset {
    ImageExportProfile profile;
    ImageExportScalePreset preset;
};

constexpr ImageProfilePreset imageProfilePresets[] = {
    { ImageExportProfile::web, ImageExportScalePreset::one },
    { ImageExportProfile::retina, ImageExportScalePreset::two },
    { ImageExportProfile::custom, ImageExportScalePreset::custom },
};

ImageExportScalePreset scalePreset(ImageExportProfile profile)
{
    return std::ranges::find(imageProfilePresets, profile, &ImageProfilePreset::profile)->preset;
}

double heldImageWidth(double width)
{
    return std::clamp(width, smallestImageWidth, largestImageSide);
}

}

ExportFormat EditorExports::exportFormatForMediaKind() const
{
    const bool isImage = isImageFormat(*m_exportFormat);
    if (m_core.project->mediaKind == MediaKind::screenshot)
        return isImage ? *m_exportFormat : ExportFormat::png;
    return isImage ? ExportFormat::mp4 : *m_exportFormat;
}

void EditorExports::normalizeExportFormatForMediaKind()
{
    const ExportFormat fitting = exportFormatForMediaKind();
    if (fitting != *m_exportFormat)
        m_exportFormat.set(fitting);
}

std::string EditorExports::resolvedExportFilenameBase() const
{
    const std::string_view trimmed = trimmedWhitespaceAndNewlines(*m_exportFilename);
    return trimmed.empty() ? m_core.project->resolvedName(*m_services.userDefaults) : std::string(trimmed);
}

void EditorExports::repairExportFilenameIfNeeded()
{
    if (trimmedWhitespaceAndNewlines(*m_exportFilename).empty())
        m_exportFilename.set(m_core.project->resolvedName(*m_services.userDefaults));
}

std::string EditorExports::suggestedExportFilenameBase(ExportFormat format) const
{
    std::string base = resolvedExportFilenameBase();
    if (m_core.project->mediaKind != MediaKind::screenshot || !isImageFormat(format))
        return base;
    const auto token = imageExportScaleTokenForFilename();
    if (!token)
        return base;
    const std::string suffix = "@" + *token;
    return base.ends_with(suffix) ? base : base + suffix;
}

std::optional<std::string> EditorExports::imageExportScaleTokenForFilename() const
{
    double scale = imageExportResolutionScaleForExport();
    if (!std::isfinite(scale) || scale <= 0)
        return std::nullopt;
    scale = std::round(scale * 100) / 100;
    if (std::abs(scale - 1) < filenameScaleTolerance)
        return std::nullopt;
    return trimmedFixedPointText(scale, 2) + "x";
}

Size EditorExports::imageRenderSize(Size sourceSize, ExportPreset preset) const
{
    const Project& current = *m_core.project;
    const ProjectLook& look = current.look;
    // A frame filled from a window capture holds only the window's surface.
    const Size content = current.deviceFrameLayoutSourceSize(sourceSize);
    const double canvasScale = std::isfinite(look.canvasScale) ? std::clamp(look.canvasScale, 0.5, 3.0) : 1.0;
    // A canvas scale above 1 enlarges the content past the canvas: the automatic aspect then has no
    // padding and keeps the source's own size.
    if (preset == ExportPreset::automatic && canvasScale > 1)
        return VideoExportGeometry::calculateRenderSize(content, preset);
    return VideoExportGeometry::exportOutputSize(content, preset, canvasScale, look.deviceFrameStyle, look.deviceFrameOrientation);
}

double EditorExports::clampedImageExportScale(double scale, Size baseRenderSize)
{
    double held = std::isfinite(scale) && scale > 0 ? scale : 1;
    const double longerSide = std::max(baseRenderSize.width, baseRenderSize.height) * held;
    if (std::isfinite(longerSide) && longerSide > largestImageSide)
        held = std::max(held * largestImageSide / longerSide, smallestImageScale);
    const double baseArea = baseRenderSize.width * baseRenderSize.height;
    if (std::isfinite(baseArea) && baseArea > 0) {
        const double area = baseArea * held * held;
        if (area > largestImageArea && !std::isinf(area))
            held = std::max(held * std::sqrt(largestImageArea / area) * imageAreaSafetyFactor, smallestImageScale);
    }
    return held;
}

std::optional<Size> EditorExports::baseImageRenderSize() const
{
    const auto source = m_host.sourcePixelSize();
    if (!source)
        return std::nullopt;
    const Size base = imageRenderSize(*source, m_host.exportPreset());
    if (!(base.width > 0))
        return std::nullopt;
    return base;
}

// The preset's target width, held within the image widths, over the base width, then held within the
// image bounds.
std::optional<double> EditorExports::imageExportScale(ImageExportScalePreset preset) const
{
    const auto base = baseImageRenderSize();
    if (!base)
        return std::nullopt;
    const auto factor = scaleFactor(preset);
    const double targetWidth = factor ? *factor * base->width : static_cast<double>(*m_imageExportWidthPx);
    return clampedImageExportScale(heldImageWidth(targetWidth) / base->width, *base);
}

double EditorExports::imageExportResolutionScaleForExport() const
{
    return imageExportScale(*m_imageExportScalePreset).value_or(1);
}

// The source is scaled before the layout, so padding, frame and even-pixel rounding are those of the
// scaled source.
Size EditorExports::exportedImageSize(double scale) const
{
    return imageRenderSize(scaledSize(m_host.sourcePixelSize().value_or(Size {}), scale), m_host.exportPreset());
}

std::optional<Size> EditorExports::imageExportedPixelSize(ImageExportScalePreset preset) const
{
    const auto scale = imageExportScale(preset);
    if (!scale)
        return std::nullopt;
    return exportedImageSize(*scale);
}

// The width is not held within the image widths first: the scale's own bounds limit the result, and a
// width of 0 or less exports at scale 1.
std::optional<Size> EditorExports::imageExportedPixelSize(std::int64_t customWidthPx) const
{
    const auto base = baseImageRenderSize();
    if (!base)
        return std::nullopt;
    return exportedImageSize(clampedImageExportScale(static_cast<double>(customWidthPx) / base->width, *base));
}

void EditorExports::syncImageExportWidthFromPreset()
{
    if (!m_host.sourcePixelSize() || *m_imageExportScalePreset == ImageExportScalePreset::custom)
        return;
    const double width = std::round(exportedImageSize(imageExportResolutionScaleForExport()).width);
    m_imageExportWidthPx.set(std::clamp<std::int64_t>(ExportEncoding::saturatedInteger(width), smallestImageWidth, largestImageSide));
}

void EditorExports::applyImageExportProfile(ImageExportProfile profile)
{
    m_imageExportScalePreset.set(scalePreset(profile));
    if (profile != ImageExportProfile::custom)
        syncImageExportWidthFromPreset();
}

std::optional<std::string> EditorExports::pixelDimensions(ImageExportProfile profile) const
{
    const auto size = imageExportedPixelSize(scalePreset(profile));
    if (!size)
        return std::nullopt;
    return pixelDimensionsText(*size);
}

std::string EditorExports::pixelDimensionsText(Size size)
{
    // U+00D7 MULTIPLICATION SIGN, without spaces.
    return std::to_string(ExportEncoding::saturatedInteger(size.width)) + "\u00D7" + std::to_string(ExportEncoding::saturatedInteger(size.height));
}

Size EditorExports::scaledSize(Size size, double scale)
{
    return { size.width * scale, size.height * scale };
}

VideoExportProfile EditorExports::currentVideoExportProfile() const
{
    return resolvedVideoExportProfile(m_host.sourcePixelSize(), *m_exportResolution, *m_exportVideoQualityPercent);
}

GIFExportProfile EditorExports::currentGIFExportProfile() const
{
    return resolvedGIFExportProfile(m_host.sourcePixelSize(), *m_exportResolution, *m_exportGifQualityPercent);
}

void EditorExports::applyVideoExportProfile(VideoExportProfile profile)
{
    applyExportQualitySettings(settings(profile, m_host.sourcePixelSize()), m_exportVideoQualityPercent);
}

void EditorExports::applyGIFExportProfile(GIFExportProfile profile)
{
    applyExportQualitySettings(settings(profile, m_host.sourcePixelSize()), m_exportGifQualityPercent);
}

// Video and GIF share the resolution; each has its own quality.
void EditorExports::applyExportQualitySettings(const ExportQualitySettings& profileSettings, PublishedProperty<double>& qualityPercent)
{
    if (m_core.project->mediaKind != MediaKind::video)
        return;
    m_exportResolution.set(profileSettings.resolution);
    qualityPercent.set(profileSettings.qualityPercent);
}

}
