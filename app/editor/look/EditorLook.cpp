#include "app/editor/look/EditorLook.h"

#include "app/editor/core/EditorCore.h"
#include "app/model/look/CanvasBackgroundPicture.h"
#include "platform/image/ImageFileReader.h"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <utility>

namespace kestrovane {

// The aspect starts automatic; the editor sets the project's own last choice.
EditorLook::EditorLook(EditorCore& core, Host& host)
    : m_core(core)
    , m_host(host)
    , m_exportPreset(core.objectWillChange(), ExportPreset::automatic)
    , m_borderPreset(core.objectWillChange(), BorderPreset::none)
    , m_recommendedBackgrounds(core.objectWillChange())
    , m_recommendedGradients(core.objectWillChange())
    , m_recommendedMeshGradients(core.objectWillChange())
{
    synchronizeLastDeviceFrameSelectionFromProject();
    reloadCustomBackgroundImage();
}

// Read at once and kept decoded for the preview; a file that is gone or no picture leaves none.
std::optional<QImage> EditorLook::customBackgroundImage(const ProjectLook& look)
{
    const auto& url = look.canvasCustomBackgroundURL;
    if (!url)
        return std::nullopt;
    const auto path = url->localFilePath();
    if (!path)
        return std::nullopt;
    return ImageFileReader::readPicture(*path);
}

std::vector<RGBAColor> EditorLook::canvasGradientColors() const
{
    const ProjectLook& look = m_core.project->look;
    if (look.canvasGradientColors && look.canvasGradientColors->size() >= 2)
        return *look.canvasGradientColors;
    return canvasGradientPresetColors(look.canvasGradientPreset);
}

// The angle turns the gradient's axis about the centre: 0° runs from the bottom up, 90° from left to
// right. The mesh mode paints the same gradient beneath its mesh.
CanvasBackgroundFill EditorLook::canvasBackgroundFill() const
{
    const ProjectLook& look = m_core.project->look;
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

std::optional<QImage> EditorLook::presetBackgroundNSImage() const
{
    if (m_cachedCustomBackgroundImage)
        return m_cachedCustomBackgroundImage;
    if (m_core.project->look.canvasCustomBackgroundURL)
        return std::nullopt;
    const CanvasBackgroundPreset preset = m_core.project->look.canvasBackgroundPreset;
    if (!m_presetBackgroundPicture || m_presetBackgroundPicture->first != preset)
        m_presetBackgroundPicture.emplace(preset, CanvasBackgroundPicture::cgImage(preset));
    return m_presetBackgroundPicture->second;
}

bool EditorLook::hasCursorData() const
{
    return m_core.project->cursorRecording && !m_core.project->cursorRecording->samples().empty();
}

void EditorLook::setRecordedClickEvents(std::vector<ClickEvent> smoothed, std::vector<ClickEvent> raw)
{
    m_smoothedClickEvents = std::move(smoothed);
    m_rawClickEvents = std::move(raw);
}

// Until the media is there a picture background would stand alone in the window; colours may show.
bool EditorLook::shouldHideImageBasedCanvasBackgroundWhileLoading() const
{
    const CanvasBackgroundMode mode = m_core.project->look.canvasBackgroundMode;
    return m_host.isPreviewMediaLoading() && (mode == CanvasBackgroundMode::preset || mode == CanvasBackgroundMode::image);
}

void EditorLook::synchronizeBorderPresetFromProject()
{
    m_borderPreset.set(BorderPresets::matching(m_core.project->look));
}

// The remembered frame follows the frame on screen and survives switching the frame off.
void EditorLook::rememberActiveDeviceFrameSelection()
{
    const ProjectLook& look = m_core.project->look;
    if (look.deviceFrameStyle == DeviceFrameStyle::none)
        return;
    m_lastDeviceFrameStyle = look.deviceFrameStyle;
    m_lastDeviceFrameColorway = look.deviceFrameColorway;
    m_lastDeviceFrameOrientation = look.deviceFrameOrientation;
}

// A document without a frame starts the memory afresh.
void EditorLook::synchronizeLastDeviceFrameSelectionFromProject()
{
    if (m_core.project->look.deviceFrameStyle != DeviceFrameStyle::none) {
        rememberActiveDeviceFrameSelection();
        return;
    }
    m_lastDeviceFrameStyle = DeviceFrameStyle::macBook;
    m_lastDeviceFrameColorway = DeviceFrameColorway::standard;
    m_lastDeviceFrameOrientation = DeviceFrameOrientation::portrait;
}

void EditorLook::reloadCustomBackgroundImage()
{
    m_cachedCustomBackgroundImage = customBackgroundImage(m_core.project->look);
}

void EditorLook::applyRecommendedBackgrounds(BackgroundSuggestions suggestions)
{
    m_recommendedBackgrounds.set(std::move(suggestions.solid));
    m_recommendedGradients.set(std::move(suggestions.gradients));
    m_recommendedMeshGradients.set(std::move(suggestions.meshGradients));
}

void EditorLook::adoptDocumentLook(bool hasHandledBackgroundReveal)
{
    m_hasHandledBackgroundReveal = hasHandledBackgroundReveal;
    reloadCustomBackgroundImage();
    synchronizeLastDeviceFrameSelectionFromProject();
    synchronizeBorderPresetFromProject();
}

}
