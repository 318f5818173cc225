#pragma once

#include "app/state/windows/DisplayScreen.h"
#include "platform/uuid/Uuid.h"

#include <memory>
#include <optional>

class QImage;

namespace kestrovane {

struct Project;

// The floating stack of recent screenshots, as the state hands captures to it. Main thread only.
class ScreenshotPreviewStacking {
public:
    virtual ~ScreenshotPreviewStacking() = default;

    // Pushes a new entry and shows or resizes the panel on the screen (the main one without); the new
    // entry's identifier, or none when no screen can show it.
    virtual std::optional<Uuid> show(std::shared_ptr<const QImage> thumbnail, std::shared_ptr<const QImage> fullImage, const Project&,
        const std::optional<DisplayScreen>& targetScreen) = 0;
    // Replaces the images of the entry; nothing when it is gone.
    virtual void refreshEntry(const Uuid&, std::shared_ptr<const QImage> thumbnail, std::shared_ptr<const QImage> fullImage) = 0;
    // Drops the in-memory source picture of the entry's project.
    virtual void clearTransientSourceImage(const Uuid&) = 0;
    // The project of the entry; none once it has left the stack.
    virtual std::optional<Project> entryProject(const Uuid&) const = 0;
    // Stores the project back into the entry; nothing when it is gone.
    virtual void replaceEntryProject(const Uuid&, const Project&) = 0;
};

}
