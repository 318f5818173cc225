#include "app/editor/EditorViewModel.h"

#include "platform/image/ImageFileReader.h"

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

// The window-corner estimate arrives with window capture editing; until then a window capture keeps the
// corner radius it was recorded with.
void EditorViewModel::scheduleDeferredWindowCornerAnalysisIfNeeded() { }

}
