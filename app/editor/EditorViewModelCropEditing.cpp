#include "app/editor/EditorViewModel.h"

namespace kestrovane {

std::optional<Rect> EditorViewModel::effectiveVideoCropRect() const
{
    if (project->mediaKind != MediaKind::video)
        return std::nullopt;
    const auto crop = Project::sanitizedVideoCropRect(project->videoCropRect);
    if (!crop)
        return std::nullopt;
    return Rect { crop->x, crop->y, crop->width, crop->height };
}

void EditorViewModel::cancelCropEditing()
{
    cropRect.set(std::nullopt);
    activeDrawTool.set(std::nullopt);
}

}
