#include "app/editor/EditorViewModel.h"

#include "app/model/look/CanvasBackgroundPicture.h"
#include "platform/image/ImageFileReader.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace kestrovane {

// Read at once and kept decoded for the preview; a file that is gone or no picture leaves none.
std::optional<QImage> EditorViewModel::customBackgroundImage(const ProjectLook& look)
{
    const auto& url = look.canvasCustomBackgroundURL;
    if (!url)
        return std::nullopt;
    const auto path = url->localFilePath();
    if (!path)
        return std::nullopt;
    return ImageFileReader::readPicture(*path);
}

std::vector<RGBAColor> EditorViewModel::canvasGradientColors() const
{
    const ProjectLook& look = project->look;
    if (look.canvasGradientColors && look.canvasGradientColors->size() >= 2)
        return *look.canvasGradientColors;
    return canvasGradientPresetColors(look.canvasGradientPreset);
}

// The angle turns the gradient's axis about the centre: 0° runs from the bottom up, 90° from left to
// right. The mesh mode paints the same gradient beneath its mesh.
CanvasBackgroundFill EditorViewModel::canvasBackgroundFill() const
{
    const ProjectLook& look = project->look;
    switch (look.canvasBackgroundMode) {
    case CanvasBackgroundMode::gradient:
    case CanvasBackgroundMode::meshGradient: {
        std::vector<RGBAColor> colors = canvasGradientColors();
        std::ranges::transform(colors, colors.begin(), &RGBAColor::normalized);
        const double radians = look.canvasGradientAngle * std::numbers::pi / 180;
        const double dx = 0.5 * std::sin(radians);
        const double dy = 0.5 * std::cos(radians);
        return CanvasLinearGradientFill { std::move(colors), { 0.5 - dx, 0.5 + dy }, { 0.5 + dx, 0.5 - dy } };
    }
    case CanvasBackgroundMode::solid:
        return look.canvasBackground.normalized();
    case CanvasBackgroundMode::preset:
    case CanvasBackgroundMode::image:
        break;
    }
    return RGBAColor { 0, 0, 0, 0 };
}

std::optional<QImage> EditorViewModel::presetBackgroundNSImage() const
{
    if (cachedCustomBackgroundImage)
        return cachedCustomBackgroundImage;
    if (project->look.canvasCustomBackgroundURL)
        return std::nullopt;
    const CanvasBackgroundPreset preset = project->look.canvasBackgroundPreset;
    if (!m_presetBackgroundPicture || m_presetBackgroundPicture->first != preset)
        m_presetBackgroundPicture.emplace(preset, CanvasBackgroundPicture::cgImage(preset));
    return m_presetBackgroundPicture->second;
}

bool EditorViewModel::hasCursorData() const
{
    return project->cursorRecording && !project->cursorRecording->samples().empty();
}

bool EditorViewModel::isPreviewMediaLoading() const
{
    if (project->mediaKind == MediaKind::screenshot)
        return !*sourceImage && !*imageLoadError;
    return !*hasCompletedInitialPreviewBootstrap && (!*isPlayerReady || !*isPreviewHostReady);
}

// Until the media is there a picture background would stand alone in the window; colours may show.
bool EditorViewModel::shouldHideImageBasedCanvasBackgroundWhileLoading() const
{
    const CanvasBackgroundMode mode = project->look.canvasBackgroundMode;
    return isPreviewMediaLoading() && (mode == CanvasBackgroundMode::preset || mode == CanvasBackgroundMode::image);
}

void EditorViewModel::synchronizeBorderPresetFromProject()
{
    borderPreset.set(BorderPresets::matching(project->look));
}

// The remembered frame follows the frame on screen and survives switching the frame off.
void EditorViewModel::rememberActiveDeviceFrameSelection()
{
    const ProjectLook& look = project->look;
    if (look.deviceFrameStyle == DeviceFrameStyle::none)
        return;
    lastDeviceFrameStyle = look.deviceFrameStyle;
    lastDeviceFrameColorway = look.deviceFrameColorway;
    lastDeviceFrameOrientation = look.deviceFrameOrientation;
}

// A document without a frame starts the memory afresh.
void EditorViewModel::synchronizeLastDeviceFrameSelectionFromProject()
{
    if (project->look.deviceFrameStyle != DeviceFrameStyle::none) {
        rememberActiveDeviceFrameSelection();
        return;
    }
    lastDeviceFrameStyle = DeviceFrameStyle::macBook;
    lastDeviceFrameColorway = DeviceFrameColorway::standard;
    lastDeviceFrameOrientation = DeviceFrameOrientation::portrait;
}

}
