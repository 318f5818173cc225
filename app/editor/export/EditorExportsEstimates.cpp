#include "app/editor/export/EditorExports.h"

#include "app/editor/core/EditorCore.h"
#include "app/model/export/ExportEncoding.h"
#include "app/model/look/DeviceFrameMetrics.h"
#include "app/model/project/VideoExportGeometry.h"
#include "platform/text/ByteCountFormatter.h"
#include "platform/text/Localizer.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <optional>
#include <utility>
#include <string_view>

namespace kestrovane {

namespace {

constexpr double shortestEstimatedDuration = 0.1;
constexpr double slowestSpeed = 0.0001;
constexpr double mp4AudioBitRate = 128'000;
constexpr double bitsToBytes = 0.125;
constexpr std::int64_t gifFrameLimit = 2400;
constexpr double gifPixelBudget = 2'000'000'000;
constexpr std::int64_t largeExportBytes = 200'000'000;

struct ResolutionScaleLabel {
    ExportResolution resolution;
    std::string_view label;
};

constexpr ResolutionScaleLabel resolutionScaleLabels[] = {
    { ExportResolution::half, "0.5x" },
    { ExportResolution::twoThirds, "0.67x" },
    { ExportResolution::one, "1x" },
    { ExportResolution::two, "2x" },
};

// A render size is in a class when its shorter side, or its longer side, lies within a twentieth of
// the class's: a size well between two classes is named by its scale, not by a class it is not.
struct ResolutionClass {
    double shorterSide;
    double longerSide;
    std::string_view label;
};

constexpr ResolutionClass resolutionClasses[] = {
    { 2160, 3840, "4K" },
    { 1440, 2560, "1440p" },
    { 1080, 1920, "1080p" },
    { 720, 1280, "720p" },
    { 540, 960, "540p" },
    { 480, 854, "480p" },
    { 360, 640, "360p" },
};

constexpr double classTolerance = 0.05;

// How far a size lies from a class, as the nearer of its two sides' relative distances.
double distanceFromClass(Size size, const ResolutionClass& resolutionClass)
{
    const double shorter = std::min(size.width, size.height);
    const double longer = std::max(size.width, size.height);
    return std::min(std::abs(shorter - resolutionClass.shorterSide) / resolutionClass.shorterSide,
        std::abs(longer - resolutionClass.longerSide) / resolutionClass.longerSide);
}

// The nearest class within the tolerance, and how far the size lies from it.
std::optional<std::pair<const ResolutionClass*, double>> nearestClass(Size size)
{
    std::optional<std::pair<const ResolutionClass*, double>> nearest;
    for (const ResolutionClass& resolutionClass : resolutionClasses) {
        const double distance = distanceFromClass(size, resolutionClass);
        if (distance <= classTolerance && (!nearest || distance < nearest->second))
            nearest = std::pair { &resolutionClass, distance };
    }
    return nearest;
}

constexpr ExportResolution menuResolutions[] = { ExportResolution::half, ExportResolution::twoThirds, ExportResolution::one, ExportResolution::two };

std::string scaleLabel(ExportResolution resolution)
{
    return std::string(std::ranges::find(resolutionScaleLabels, resolution, &ResolutionScaleLabel::resolution)->label);
}

// A speed that is not a number, or slower than the slowest, counts as the slowest.
double timelineLength(double sourceStart, double sourceEnd, double speedMultiplier)
{
    const double speed = std::isnan(speedMultiplier) || speedMultiplier < slowestSpeed ? slowestSpeed : speedMultiplier;
    return (sourceEnd - sourceStart) / speed;
}

std::int64_t saturatedSum(std::int64_t a, std::int64_t b)
{
    std::int64_t sum = 0;
    if (__builtin_add_overflow(a, b, &sum))
        return b > 0 ? std::numeric_limits<std::int64_t>::max() : std::numeric_limits<std::int64_t>::min();
    return sum;
}

std::int64_t bytesOver(double bitsPerSecond, double seconds)
{
    return ExportEncoding::saturatedInteger(bitsPerSecond * seconds * bitsToBytes);
}

// The volume as the player takes it, in single precision: a tiny volume that rounds to 0 there is
// silent, and one beyond the float range becomes infinity (IEEE conversion), which is loud.
bool isAudibleVolume(double volume)
{
    return static_cast<float>(volume) > 0;
}

std::string localized(std::string_view english)
{
    return Localizer::shared().localizedString(english);
}

}

std::optional<VideoExportRenderPlan> EditorExports::videoExportRenderPlan(ExportResolution resolution) const
{
    const auto source = m_host.sourcePixelSize();
    if (!source)
        return std::nullopt;
    const Project& current = *m_core.project;
    const ProjectLook& look = current.look;
    VideoExportRenderPlan plan;
    plan.croppedRawSourceSize = VideoExportGeometry::sourcePixelSize(*source, current);
    plan.resolutionScale = VideoExportGeometry::clampedVideoExportResolutionScale(plan.croppedRawSourceSize, m_host.exportPreset(),
        scaleFactor(resolution), look.canvasScale, look.deviceFrameStyle, look.deviceFrameOrientation);
    plan.scaledRenderSourceSize = scaledSize(plan.croppedRawSourceSize, plan.resolutionScale);
    plan.scaledRawSourceSize = scaledSize(*source, plan.resolutionScale);
    if (m_host.exportPreset() != ExportPreset::automatic) {
        plan.renderSize = VideoExportGeometry::calculateRenderSize(plan.scaledRenderSourceSize, m_host.exportPreset());
        return plan;
    }
    // A device frame is laid out at its native size, with no canvas scale of its own.
    Size layoutSource = plan.scaledRenderSourceSize;
    double layoutCanvasScale = look.canvasScale;
    if (look.deviceFrameStyle != DeviceFrameStyle::none) {
        if (const auto frame = nativeFrameSize(look.deviceFrameStyle, plan.scaledRenderSourceSize, look.deviceFrameOrientation)) {
            layoutSource = *frame;
            layoutCanvasScale = 1;
        }
    }
    plan.autoPaddingLayout = VideoExportGeometry::calculateAutoPaddingLayout(layoutSource, layoutCanvasScale, true);
    plan.renderSize = plan.autoPaddingLayout->outputSize;
    return plan;
}

std::string EditorExports::videoResolutionMenuLabel(ExportResolution resolution) const
{
    const auto plan = videoExportRenderPlan(resolution);
    if (!plan)
        return scaleLabel(resolution);
    return pixelDimensionsText(plan->renderSize) + " (" + videoResolutionChoiceLabel(resolution, *plan) + ")";
}

std::string EditorExports::videoResolutionChoiceLabel(ExportResolution resolution, const VideoExportRenderPlan& plan) const
{
    if (resolution == ExportResolution::one) {
        // A padded card or a fixed aspect frames the recording in a larger picture than its own.
        return plan.renderSize == plan.croppedRawSourceSize ? localized("Original") : localized("Card at original scale");
    }
    const auto nearest = nearestClass(plan.renderSize);
    if (!nearest)
        return scaleLabel(resolution);
    // Of the choices in one class, only the one nearest it takes its name; the others keep their scales.
    for (ExportResolution other : menuResolutions) {
        if (other == resolution || other == ExportResolution::one)
            continue;
        const auto otherPlan = videoExportRenderPlan(other);
        const auto otherNearest = otherPlan ? nearestClass(otherPlan->renderSize) : std::nullopt;
        if (otherNearest && otherNearest->first == nearest->first
            && (otherNearest->second < nearest->second || (otherNearest->second == nearest->second && scaleFactor(other) < scaleFactor(resolution))))
            return scaleLabel(resolution);
    }
    return std::string(nearest->first->label);
}

std::string EditorExports::videoResolutionUserLabel(ExportResolution resolution, Size renderSize)
{
    if (resolution == ExportResolution::one)
        return localized("Original");
    const auto nearest = nearestClass(renderSize);
    return nearest ? std::string(nearest->first->label) : scaleLabel(resolution);
}

double EditorExports::uncutTimelineDuration() const
{
    double seconds = 0;
    for (const Clip& clip : m_core.project->clips)
        seconds += timelineLength(clip.sourceStart, clip.sourceEnd, clip.speedMultiplier);
    return seconds;
}

double EditorExports::estimatedTimelineDuration(double sourceDuration) const
{
    if (std::isfinite(sourceDuration) && sourceDuration > 0) {
        double seconds = 0;
        for (const Clip& clip : m_core.project->clips) {
            // An end that is not a number is cut at the source duration like one past it.
            const double end = clip.sourceEnd < sourceDuration ? clip.sourceEnd : sourceDuration;
            if (end > clip.sourceStart)
                seconds += timelineLength(clip.sourceStart, end, clip.speedMultiplier);
        }
        if (seconds > 0)
            return seconds;
    }
    return uncutTimelineDuration();
}

double EditorExports::estimatedExportDuration() const
{
    const std::optional<double> sourceDuration = m_host.sourceDuration();
    const double seconds = sourceDuration ? estimatedTimelineDuration(*sourceDuration) : uncutTimelineDuration();
    return std::isnan(seconds) || seconds < shortestEstimatedDuration ? shortestEstimatedDuration : seconds;
}

bool EditorExports::hasAudibleAudio() const
{
    return m_host.hasAudioTrack() && !m_core.project->isMuted && isAudibleVolume(m_core.project->volume);
}

std::int64_t EditorExports::estimatedMP4AudioBytes(double seconds) const
{
    return hasAudibleAudio() ? bytesOver(mp4AudioBitRate, seconds) : 0;
}

std::optional<ExportEncoding::IntegerRange> EditorExports::estimatedVideoFileSizeRange(ExportResolution resolution, double qualityPercent) const
{
    const auto plan = videoExportRenderPlan(resolution);
    if (!plan)
        return std::nullopt;
    const double pixels = plan->renderSize.width * plan->renderSize.height;
    const double seconds = estimatedExportDuration();
    const auto bitRates = ExportEncoding::mp4ConstantQualityEstimatedBitrateBounds(pixels, qualityPercent);
    const std::int64_t audioBytes = estimatedMP4AudioBytes(seconds);
    const std::int64_t low = saturatedSum(audioBytes, bytesOver(static_cast<double>(bitRates.lower), seconds));
    const std::int64_t high = saturatedSum(audioBytes, bytesOver(static_cast<double>(bitRates.upper), seconds));
    return ExportEncoding::IntegerRange { low, std::max(low, high) };
}

std::optional<ExportEncoding::IntegerRange> EditorExports::estimatedGifFileSizeRange(ExportResolution resolution, double qualityPercent) const
{
    const auto plan = videoExportRenderPlan(resolution);
    if (!plan)
        return std::nullopt;
    return estimatedGifFileSizeRange(plan->renderSize.width * plan->renderSize.height, qualityPercent);
}

std::optional<ExportEncoding::IntegerRange> EditorExports::estimatedGifFileSizeRange(double pixels, double qualityPercent) const
{
    return ExportEncoding::gifEstimatedByteRange(pixels, estimatedExportDuration(), qualityPercent);
}

std::optional<ExportEncoding::IntegerRange> EditorExports::estimatedFileSizeRange() const
{
    if (!m_host.sourcePixelSize())
        return std::nullopt;
    std::optional<Size> size;
    if (m_core.project->mediaKind == MediaKind::screenshot)
        size = imageExportedPixelSize(*m_imageExportScalePreset);
    else if (const auto plan = videoExportRenderPlan(*m_exportResolution))
        size = plan->renderSize;
    if (!size)
        return std::nullopt;
    switch (*m_exportFormat) {
    case ExportFormat::mp4:
        return refinedFileSizeRange(ExportFormat::mp4, *m_exportResolution, *m_exportVideoQualityPercent);
    case ExportFormat::gif:
        // A screenshot's GIF is weighed at its image size; only a video's is ever measured.
        if (m_core.project->mediaKind == MediaKind::screenshot)
            return estimatedGifFileSizeRange(size->width * size->height, *m_exportGifQualityPercent);
        return refinedFileSizeRange(ExportFormat::gif, *m_exportResolution, *m_exportGifQualityPercent);
    case ExportFormat::png:
    case ExportFormat::jpeg:
        break;
    }
    return std::nullopt;
}

std::optional<std::string> EditorExports::formatEstimatedFileSize(const std::optional<ExportEncoding::IntegerRange>& range)
{
    if (!range)
        return std::nullopt;
    return "~" + ByteCountFormatter().text(range->upper);
}

std::optional<std::string> EditorExports::exportLimitWarningMessage() const
{
    if (*m_exportFormat != ExportFormat::gif)
        return std::nullopt;
    const auto plan = videoExportRenderPlan(*m_exportResolution);
    if (!plan)
        return std::nullopt;
    const std::int64_t frames = ExportEncoding::gifEstimatedFrameCount(estimatedExportDuration(), *m_exportGifQualityPercent);
    const double pixels = plan->renderSize.width * plan->renderSize.height;
    // In doubles: the product of a huge frame count and a frame's pixels must not overflow.
    const double framePixels = static_cast<double>(std::max<std::int64_t>(frames, 0)) * (pixels > 0 ? pixels : 0);
    if (frames <= gifFrameLimit && !(framePixels > gifPixelBudget))
        return std::nullopt;
    return localized("This GIF is too large to export. Shorten the video or lower the GIF quality/resolution. Exporting as MP4 avoids this limit.");
}

std::optional<std::string> EditorExports::gifAudioDropNoticeMessage() const
{
    if (*m_exportFormat != ExportFormat::gif || !hasAudibleAudio())
        return std::nullopt;
    return localized("GIF doesn\u2019t include audio. Export as MP4 to keep the sound.");
}

std::optional<ExportReadinessNotice> EditorExports::exportReadinessNotice() const
{
    // The sheet shows the limit message on its own.
    if (exportLimitWarningMessage())
        return std::nullopt;
    if (auto note = gifAudioDropNoticeMessage())
        return ExportReadinessNotice { .message = std::move(*note), .systemImage = "info.circle.fill", .isWarning = false };
    const bool isVideoFormat = *m_exportFormat == ExportFormat::mp4 || *m_exportFormat == ExportFormat::gif;
    const auto range = estimatedFileSizeRange();
    // While a trial weighs the export, the formula's figure is too rough to warn with.
    if (!isVideoFormat || !range || range->upper <= largeExportBytes || isEstimatingFileSize())
        return std::nullopt;
    return ExportReadinessNotice { .message = localized("This export may be large. Lower the resolution or quality if sharing is slow."),
        .systemImage = "exclamationmark.triangle.fill",
        .isWarning = true };
}

}
