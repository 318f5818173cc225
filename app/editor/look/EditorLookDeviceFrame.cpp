#include "app/editor/look/EditorLook.h"

#include "app/editor/core/EditorCore.h"
#include "app/model/look/DeviceFrameMetrics.h"
#include "app/model/look/DeviceFrameSourceGeometry.h"
#include "app/model/look/WindowScreenshotGeometry.h"

#include <algorithm>
#include <cmath>

namespace kestrovane {

namespace {

constexpr std::string_view deviceFrameAction = "Device Frame";

struct DeviceStyles {
    DeviceFrameStyle realistic;
    DeviceFrameStyle flat;
};

// Each mockup device in both looks; window styles have no look.
constexpr DeviceStyles deviceStyles[] = {
    { DeviceFrameStyle::macBook, DeviceFrameStyle::macBookFlat },
    { DeviceFrameStyle::iPad, DeviceFrameStyle::iPadFlat },
    { DeviceFrameStyle::iPhone, DeviceFrameStyle::iPhoneFlat },
};

const DeviceStyles* deviceOf(DeviceFrameStyle style)
{
    const auto found = std::ranges::find_if(deviceStyles, [&](const DeviceStyles& device) {
        return device.realistic == style || device.flat == style;
    });
    return found == std::end(deviceStyles) ? nullptr : found;
}

bool isPortraitDevice(DeviceFrameStyle style)
{
    const DeviceStyles* device = deviceOf(style);
    return device && device->realistic != DeviceFrameStyle::macBook;
}

DeviceFrameColorway colorwayInLook(DeviceFrameColorway current, DeviceFrameStyle from, DeviceFrameStyle to)
{
    if (current == defaultColorway(from))
        return defaultColorway(to);
    const auto offered = availableColorways(to);
    return std::ranges::find(offered, current) != offered.end() ? current : defaultColorway(to);
}

}

// Every change of the frame is one coalesced style step, stamped like the other look setters.
void EditorLook::recordDeviceFrameChange(const std::function<void(ProjectLook&)>& writes, bool revealsPadding)
{
    recordLookChange(EditorSnapshotUndoKey::style, deviceFrameAction, [&] {
        m_core.updateProject([&](Project& changed) { writes(changed.look); });
        if (revealsPadding)
            revealPaddingForDecoration();
    });
}

void EditorLook::setDeviceFrameStyle(DeviceFrameStyle style)
{
    if (style == m_core.project->look.deviceFrameStyle)
        return;
    recordDeviceFrameChange([&](ProjectLook& look) {
        look.deviceFrameStyle = style;
        look.deviceFrameColorway = defaultColorway(style);
        if (isPortraitDevice(style))
            look.deviceFrameOrientation = DeviceFrameOrientation::portrait;
        look.deviceFrameContentOffsetX = 0;
        look.deviceFrameContentOffsetY = 0;
    }, true);
}

void EditorLook::setDeviceFrameLook(DeviceFrameLook requested)
{
    const DeviceFrameStyle current = m_core.project->look.deviceFrameStyle;
    const DeviceStyles* device = deviceOf(current);
    if (!device)
        return;
    const DeviceFrameStyle style = requested == DeviceFrameLook::flat ? device->flat : device->realistic;
    if (style == current)
        return;
    const DeviceFrameColorway colorway = colorwayInLook(m_core.project->look.deviceFrameColorway, current, style);
    recordDeviceFrameChange([&](ProjectLook& look) {
        look.deviceFrameStyle = style;
        look.deviceFrameColorway = colorway;
        look.deviceFrameContentOffsetX = 0;
        look.deviceFrameContentOffsetY = 0;
    });
}

void EditorLook::setDeviceFrameColorway(DeviceFrameColorway colorway)
{
    if (colorway == m_core.project->look.deviceFrameColorway)
        return;
    recordDeviceFrameChange([&](ProjectLook& look) { look.deviceFrameColorway = colorway; });
}

// A new orientation changes which axis overflows, so an old offset would point somewhere arbitrary.
void EditorLook::setDeviceFrameOrientation(DeviceFrameOrientation orientation)
{
    if (orientation == m_core.project->look.deviceFrameOrientation)
        return;
    recordDeviceFrameChange([&](ProjectLook& look) {
        look.deviceFrameOrientation = orientation;
        look.deviceFrameContentOffsetX = 0;
        look.deviceFrameContentOffsetY = 0;
    });
}

void EditorLook::setDeviceFrameContentFit(DeviceFrameContentFit fit)
{
    if (fit == m_core.project->look.deviceFrameContentFit)
        return;
    recordDeviceFrameChange([&](ProjectLook& look) { look.deviceFrameContentFit = fit; });
}

void EditorLook::restoreLastDeviceFrameSelection()
{
    if (m_core.project->look.deviceFrameStyle != DeviceFrameStyle::none)
        return;
    const DeviceFrameStyle style = m_lastDeviceFrameStyle == DeviceFrameStyle::none ? DeviceFrameStyle::macBook : m_lastDeviceFrameStyle;
    const DeviceFrameColorway colorway = resolvedColorway(m_lastDeviceFrameColorway, style);
    const DeviceFrameOrientation orientation
        = m_lastDeviceFrameOrientation == DeviceFrameOrientation::automatic ? DeviceFrameOrientation::portrait : m_lastDeviceFrameOrientation;
    recordDeviceFrameChange([&](ProjectLook& look) {
        look.deviceFrameStyle = style;
        look.deviceFrameColorway = colorway;
        look.deviceFrameOrientation = orientation;
        look.deviceFrameContentOffsetX = 0;
        look.deviceFrameContentOffsetY = 0;
    }, true);
}

// A window screenshot shown edge to edge frames only the window's own surface, not its shadow margin.
std::optional<Size> EditorLook::deviceFrameContentSize() const
{
    const auto source = m_host.sourcePixelSize();
    if (!source)
        return std::nullopt;
    if (m_core.project->mediaKind == MediaKind::video)
        return m_host.videoPixelSizeThroughCrop(*source);
    std::optional<Rect> surface;
    const WindowCaptureSurface& capture = m_core.project->windowCaptureSurface;
    if (m_core.project->usesWindowCaptureSurfaceForDeviceFrameFill() && capture.isResolved && capture.rect)
        surface = WindowScreenshotGeometry::sanitizedSurfaceRect(Rect { capture.rect->x, capture.rect->y, capture.rect->width, capture.rect->height });
    if (const auto rect = DeviceFrameSourceGeometry::sanitized(surface))
        return Size { source->width * rect->width, source->height * rect->height };
    return source;
}

DeviceFrameOrientation EditorLook::resolvedDeviceFrameOrientation() const
{
    const ProjectLook& look = m_core.project->look;
    return resolvedOrientation(look.deviceFrameOrientation, look.deviceFrameStyle, deviceFrameContentSize().value_or(Size { 1, 1 }));
}

DeviceFrameOffsetAvailability EditorLook::deviceFrameOffsetAvailability() const
{
    const ProjectLook& look = m_core.project->look;
    if (look.deviceFrameStyle == DeviceFrameStyle::none)
        return {};
    if (!isWindowFrame(look.deviceFrameStyle) && look.deviceFrameContentFit != DeviceFrameContentFit::fill)
        return {};
    const auto source = m_host.sourcePixelSize();
    if (!source || !(source->width > 0) || !(source->height > 0))
        return {};
    return DeviceFrameLayout::contentOffsetAvailability(look.deviceFrameStyle, *deviceFrameContentSize(), look.deviceFrameOrientation);
}

void EditorLook::beginDeviceFrameOffsetDrag()
{
    m_deviceFrameOffsetDragStart = std::pair { m_core.project->look.deviceFrameContentOffsetX, m_core.project->look.deviceFrameContentOffsetY };
    m_host.setLookPreviewInteraction(true);
}

void EditorLook::updateDeviceFrameContentOffset(double x, double y)
{
    if (!std::isfinite(x) || !std::isfinite(y))
        return;
    const double clampedX = std::clamp(x, -1.0, 1.0);
    const double clampedY = std::clamp(y, -1.0, 1.0);
    if (clampedX == m_core.project->look.deviceFrameContentOffsetX && clampedY == m_core.project->look.deviceFrameContentOffsetY)
        return;
    recordDeviceFrameChange([&](ProjectLook& look) {
        look.deviceFrameContentOffsetX = clampedX;
        look.deviceFrameContentOffsetY = clampedY;
    });
}

// A finished drag is its own undo step at once rather than merging with whatever the user does next.
void EditorLook::endDeviceFrameOffsetDrag()
{
    const auto start = std::exchange(m_deviceFrameOffsetDragStart, std::nullopt);
    m_host.setLookPreviewInteraction(false);
    if (!start)
        return;
    if (start->first != m_core.project->look.deviceFrameContentOffsetX || start->second != m_core.project->look.deviceFrameContentOffsetY)
        commitLookPreviewMutation();
}

void EditorLook::nudgeDeviceFrameContentOffset(double deltaX, double deltaY)
{
    if (!std::isfinite(deltaX) || !std::isfinite(deltaY))
        return;
    const DeviceFrameOffsetAvailability availability = deviceFrameOffsetAvailability();
    if (!availability.canOffsetX)
        deltaX = 0;
    if (!availability.canOffsetY)
        deltaY = 0;
    if (deltaX == 0 && deltaY == 0)
        return;
    updateDeviceFrameContentOffset(m_core.project->look.deviceFrameContentOffsetX + deltaX, m_core.project->look.deviceFrameContentOffsetY + deltaY);
}

void EditorLook::resetDeviceFrameContentOffset()
{
    if (m_core.project->look.deviceFrameContentOffsetX == 0 && m_core.project->look.deviceFrameContentOffsetY == 0)
        return;
    recordDeviceFrameChange([](ProjectLook& look) {
        look.deviceFrameContentOffsetX = 0;
        look.deviceFrameContentOffsetY = 0;
    });
}

void EditorLook::commitLookPreviewMutation()
{
    m_core.stampUpdatedAt();
    m_core.flushPendingEditorSnapshotUndos();
}

void EditorLook::commitCursorPreviewMutation() { commitLookPreviewMutation(); }

void EditorLook::commitBackgroundPreviewMutation()
{
    commitLookPreviewMutation();
    m_host.invalidatePreviewRender();
}

}
