#include "app/editor/annotations/EditorAnnotations.h"

#include "app/editor/core/EditorCore.h"
#include "app/editor/core/EditorTaskStore.h"
#include "app/model/annotations/MosaicFilter.h"
#include "platform/exec/MainExecutor.h"

#include <QImage>

namespace kestrovane {

void EditorAnnotations::syncVideoMosaicLookToProject()
{
    const Project& current = *m_core.project;
    if (current.mediaKind == MediaKind::screenshot)
        return;
    if (current.videoMosaicStyle != *m_mosaicStyle)
        m_core.updateProject([this](Project& changed) { changed.videoMosaicStyle = *m_mosaicStyle; });
    if (m_core.project->videoMosaicBlockSize != *m_mosaicBlockSize)
        m_core.updateProject([this](Project& changed) { changed.videoMosaicBlockSize = *m_mosaicBlockSize; });
}

// The filter runs on a worker from a shared copy of the screenshot; only the newest request may install
// its result, and only while the editor is still open.
void EditorAnnotations::updatePixelatedImage()
{
    auto& store = m_core.backgroundTaskStore();
    store.cancel(EditorTaskStore::Slot::pixelate);
    const std::shared_ptr<const QImage> image = m_host.sourceImage();
    if (!image || m_mosaicRegions->empty()) {
        m_pixelatedImage.set(nullptr);
        return;
    }
    const auto task = store.start(EditorTaskStore::Slot::pixelate);
    const double blockSize = *m_mosaicBlockSize;
    const MosaicStyle style = *m_mosaicStyle;
    MainExecutor* mainExecutor = &m_core.mainExecutor();
    m_host.runInBackground([weakAnnotations = m_core.weakReference(*this), image, blockSize, style, task, mainExecutor] {
        std::optional<QImage> filtered;
        if (!task.stopToken.stop_requested()) {
            const Size reference { static_cast<double>(image->width()), static_cast<double>(image->height()) };
            filtered = MosaicFilter::filteredImage(*image, style, blockSize, reference);
        }
        mainExecutor->post([weakAnnotations, task, filtered = std::move(filtered)]() mutable {
            auto annotations = weakAnnotations.lock();
            if (!annotations)
                return;
            if (filtered && !task.stopToken.stop_requested())
                annotations->m_pixelatedImage.set(std::make_shared<const QImage>(std::move(*filtered)));
            annotations->m_core.backgroundTaskStore().finish(task.token);
        });
    });
}

void EditorAnnotations::extendVideoMosaicsToGrownClips(const std::vector<Clip>& before)
{
    const Project& current = *m_core.project;
    auto grown = VideoAnnotationTiming::annotationsFollowingGrownClips(current.annotations, before, current.clips);
    if (grown == current.annotations)
        return;
    m_core.updateProject([&](Project& changed) { changed.annotations = std::move(grown); });
    if (const auto snapshot = m_editSnapshot) {
        auto followed = VideoAnnotationTiming::annotationsFollowingGrownClips({ *snapshot }, before, m_core.project->clips);
        m_editSnapshot = followed.empty() ? std::nullopt : std::optional(followed.front());
    }
}

}
