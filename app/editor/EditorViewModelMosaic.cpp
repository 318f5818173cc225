#include "app/editor/EditorViewModel.h"

#include "app/editor/core/EditorTaskStore.h"
#include "app/model/annotations/MosaicFilter.h"

namespace kestrovane {

void EditorViewModel::syncVideoMosaicLookToProject()
{
    if (project->mediaKind == MediaKind::screenshot)
        return;
    if (project->videoMosaicStyle != *mosaicStyle)
        updateProject([this](Project& changed) { changed.videoMosaicStyle = *mosaicStyle; });
    if (project->videoMosaicBlockSize != *mosaicBlockSize)
        updateProject([this](Project& changed) { changed.videoMosaicBlockSize = *mosaicBlockSize; });
}

// The filter runs on a worker from a shared copy of the screenshot; only the newest request may install
// its result, and only while the editor is still open.
void EditorViewModel::updatePixelatedImage()
{
    auto& store = backgroundTaskStore();
    store.cancel(EditorTaskStore::Slot::pixelate);
    const std::shared_ptr<const QImage> image = *sourceImage;
    if (!image || mosaicRegions->empty()) {
        pixelatedImage.set(nullptr);
        return;
    }
    const auto task = store.start(EditorTaskStore::Slot::pixelate);
    const double blockSize = *mosaicBlockSize;
    const MosaicStyle style = *mosaicStyle;
    MainExecutor* mainExecutor = m_services.mainExecutor;
    m_services.runInBackground([weakEditor = weak_from_this(), image, blockSize, style, task, mainExecutor] {
        std::optional<QImage> filtered;
        if (!task.stopToken.stop_requested()) {
            const Size reference { static_cast<double>(image->width()), static_cast<double>(image->height()) };
            filtered = MosaicFilter::filteredImage(*image, style, blockSize, reference);
        }
        mainExecutor->post([weakEditor, task, filtered = std::move(filtered)]() mutable {
            auto editor = weakEditor.lock();
            if (!editor)
                return;
            if (filtered && !task.stopToken.stop_requested())
                editor->pixelatedImage.set(std::make_shared<const QImage>(std::move(*filtered)));
            editor->backgroundTaskStore().finish(task.token);
        });
    });
}

void EditorViewModel::extendVideoMosaicsToGrownClips(const std::vector<Clip>& before)
{
    auto grown = VideoAnnotationTiming::annotationsFollowingGrownClips(project->annotations, before, project->clips);
    if (grown == project->annotations)
        return;
    updateProject([&](Project& changed) { changed.annotations = std::move(grown); });
    if (editSnapshot) {
        auto followed = VideoAnnotationTiming::annotationsFollowingGrownClips({ *editSnapshot }, before, project->clips);
        editSnapshot = followed.empty() ? std::nullopt : std::optional(followed.front());
    }
}

}
