#pragma once

#include "app/screenshots/ScreenshotPreviewStackStore.h"
#include "app/state/screenshots/ScreenshotPreviewStacking.h"

#include <memory>

namespace kestrovane {

// The state's preview stack as the application has it: the one store of preview entries. A capture
// shown is pushed as the front entry with its picture as thumbnail and full image; the floating panel
// that draws the stack follows the store.
class ScreenshotPreviewStackBinding final : public ScreenshotPreviewStacking {
public:
    explicit ScreenshotPreviewStackBinding(std::shared_ptr<ScreenshotPreviewStackStore> = std::make_shared<ScreenshotPreviewStackStore>());

    std::optional<Uuid> show(std::shared_ptr<const QImage> thumbnail, std::shared_ptr<const QImage> fullImage, const Project&,
        const std::optional<DisplayScreen>& targetScreen) override;
    void refreshEntry(const Uuid&, std::shared_ptr<const QImage> thumbnail, std::shared_ptr<const QImage> fullImage) override;
    void clearTransientSourceImage(const Uuid&) override;
    std::optional<Project> entryProject(const Uuid&) const override;
    void replaceEntryProject(const Uuid&, const Project&) override;

    const std::shared_ptr<ScreenshotPreviewStackStore>& store() const { return m_store; }

private:
    std::shared_ptr<ScreenshotPreviewStackStore> m_store;
};

}
