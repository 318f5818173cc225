#include "app/editor/EditorComponentHosts.h"

#include "app/editor/EditorPreviewCoordinator.h"
#include "app/editor/EditorWindowStore.h"
#include "app/editor/core/ScopedFlag.h"
#include "app/model/project/ProjectBundleError.h"

namespace kestrovane {

const Project& EditorViewModel::ComponentHosts::TextRecognition::project() const { return *m_editor.project; }

std::shared_ptr<const QImage> EditorViewModel::ComponentHosts::TextRecognition::sourceImage() const { return *m_editor.sourceImage; }

// The hint rides in the project so that a reopened screenshot knows whether it has text, but learning it
// is no edit of the user's.
void EditorViewModel::ComponentHosts::TextRecognition::writeTextRecognitionAvailabilityHint(TextRecognitionAvailabilityHint hint)
{
    ScopedFlag suppression(m_editor.suppressDirtyTracking);
    m_editor.updateProject([hint](Project& changed) { changed.textRecognitionAvailabilityHint = hint; });
}

void EditorViewModel::ComponentHosts::TextRecognition::clearActiveDrawTool() { m_editor.activeDrawTool.set(std::nullopt); }

void EditorViewModel::ComponentHosts::TextRecognition::leaveTextRecognitionTool()
{
    if (*m_editor.activeDrawTool == DrawTool::ocrText)
        m_editor.activeDrawTool.set(std::nullopt);
}

std::weak_ptr<void> EditorViewModel::ComponentHosts::TextRecognition::lifetime() const { return m_editor.weak_from_this(); }

std::shared_ptr<const QImage> EditorViewModel::ComponentHosts::ImageTransform::sourceImage() const { return *m_editor.sourceImage; }

void EditorViewModel::ComponentHosts::ImageTransform::commitTransform(const ImageOrientationChange& change, const std::string& actionName)
{
    m_editor.commitTransform(change, actionName);
}

std::weak_ptr<void> EditorViewModel::ComponentHosts::ImageTransform::lifetime() const { return m_editor.weak_from_this(); }

std::optional<Size> EditorViewModel::ComponentHosts::Look::sourcePixelSize() const { return *m_editor.sourcePixelSize; }

Size EditorViewModel::ComponentHosts::Look::videoPixelSizeThroughCrop(Size source) const
{
    return sourcePixelSizeApplyingVideoCrop(source, m_editor.effectiveVideoCropRect());
}

bool EditorViewModel::ComponentHosts::Look::isPreviewMediaLoading() const { return m_editor.isPreviewMediaLoading(); }

void EditorViewModel::ComponentHosts::Look::volumeDidChange() { m_editor.applyVolumeToPlayer(); }

void EditorViewModel::ComponentHosts::Look::invalidatePreviewRender() { ++m_editor.previewRenderRevision; }

void EditorViewModel::ComponentHosts::Look::setLookPreviewInteraction(bool active)
{
    auto& interactions = m_editor.previewCoordinator().activePreviewInteractions;
    if (active)
        interactions.insert(PreviewRefreshKind::look);
    else
        interactions.erase(PreviewRefreshKind::look);
}

// Without a window store there is no window whose session could hold the protection, as when the
// session has no window.
bool EditorViewModel::ComponentHosts::Look::protectAdditionalInput(const Url& url)
{
    const auto& services = m_editor.m_services;
    if (!services.windowStore || services.windowStore->protectAdditionalInputURLs(m_editor.editorSessionID, { url }))
        return true;
    if (services.presentError)
        services.presentError(ProjectBundleError::destinationInUse().errorDescription());
    return false;
}

double EditorViewModel::ComponentHosts::Captions::playbackDisplayTime() const { return m_editor.playbackDisplayTime(); }

// Paused where playback is now, so that the seek starts from a still frame.
void EditorViewModel::ComponentHosts::Captions::pauseAndSeek(double displayTime)
{
    m_editor.pause();
    m_editor.seek(displayTime);
}

void EditorViewModel::ComponentHosts::Captions::clearTimelineSelection()
{
    m_editor.selectedZoomSpanId.set(std::nullopt);
    m_editor.selectedClipId.set(std::nullopt);
}

void EditorViewModel::ComponentHosts::Captions::leaveSplitMode() { m_editor.isSplitModeEnabled.set(false); }

}
