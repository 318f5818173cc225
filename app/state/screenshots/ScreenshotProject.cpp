#include "app/state/screenshots/ScreenshotProject.h"

#include "app/model/project/ProjectNaming.h"
#include "platform/text/TextTrimming.h"

#include <QImage>
#include <cmath>

namespace kestrovane::ScreenshotProject {

namespace {

bool isScale(double value)
{
    return std::isfinite(value) && value >= 1;
}

// What both kinds of screenshot project share; the caller sets what differs.
Project base(const Url& file, std::shared_ptr<const QImage> transientSourceImage, const DefaultsReading& preferences, Iso8601::Instant now)
{
    Project project(file, 0, preferences, [now] { return now; });
    project.name = defaultProjectName(MediaKind::screenshot, now, preferences);
    project.createdAt = now;
    project.updatedAt = now;
    project.mediaKind = MediaKind::screenshot;
    project.sourceImageURL = file;
    project.transientSourceImage = std::move(transientSourceImage);
    project.textRecognitionAvailabilityHint = TextRecognitionAvailabilityHint::unknown;
    project.clips.clear();
    project.speedMultiplier = 1;
    auto& look = project.look;
    look.canvasScale = 1;
    look.canvasBackgroundMode = CanvasBackgroundMode::preset;
    look.canvasBackground = { 0, 0, 0, 1 };
    look.contentShadowEnabled = false;
    look.contentShadowOpacity = 0;
    look.contentShadowRadius = 0;
    look.contentShadowOffsetY = 0;
    look.contentCornerRadius = 0;
    project.isWindowCapture = false;
    project.recordingPixelScale = 1;
    project.windowCornerRadius = 10;
    project.windowCapturePreservesAlpha = false;
    project.lastExportPreset = ExportPreset::automatic;
    project.lastExportFormat = ExportFormat::png;
    project.lastExportResolution = std::nullopt;
    project.lastImageExportScalePreset = ImageExportScalePreset::one;
    project.cursorEnabled = false;
    project.cursorStyle = CursorStyle::defaultArrow;
    project.cursorScale = 2;
    project.cursorMotionSmoothingEnabled = true;
    project.cursorRecording = std::nullopt;
    project.keystrokeRecording = std::nullopt;
    project.volume = 1;
    project.isMuted = false;
    return project;
}

}

Project captured(const Capture& capture, const DefaultsReading& preferences, Iso8601::Instant now)
{
    Project project = base(capture.file, capture.transientSourceImage, preferences, now);
    if (capture.isWindowCapture) {
        project.look.canvasBackgroundMode = CanvasBackgroundMode::solid;
        project.look.canvasBackground = { 0, 0, 0, 0 };
    }
    project.isWindowCapture = capture.isWindowCapture;
    project.recordingPixelScale = isScale(capture.sourcePixelScale) ? capture.sourcePixelScale : 1;
    project.windowCornerRadius = std::isfinite(capture.windowCornerRadius) ? std::max(capture.windowCornerRadius, 0.0) : 10;
    project.windowCapturePreservesAlpha = capture.windowCapturePreservesAlpha;
    return project;
}

Project imported(const Url& file, std::shared_ptr<const QImage> decoded, const std::optional<std::string>& name,
    const DefaultsReading& preferences, Iso8601::Instant now)
{
    Project project = base(file, std::move(decoded), preferences, now);
    if (name)
        project.name = *name;
    return project;
}

double sourcePixelScale(double captureScale, const std::optional<DisplayScreen>& targetScreen)
{
    if (isScale(captureScale))
        return captureScale;
    if (targetScreen && isScale(targetScreen->backingScaleFactor))
        return targetScreen->backingScaleFactor;
    return 1;
}

std::optional<std::string> fileBaseName(const Url& url)
{
    const std::string stem = url.lastPathComponentDeletingExtension();
    const std::string_view trimmed = trimmedWhitespaceAndNewlines(stem);
    if (trimmed.empty())
        return std::nullopt;
    return std::string(trimmed);
}

}
