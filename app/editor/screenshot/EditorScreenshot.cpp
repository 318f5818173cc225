#include "app/editor/screenshot/EditorScreenshot.h"

#include "app/editor/core/EditorCore.h"
#include "app/model/recording/WindowCaptureSurface.h"

#include <utility>

namespace kestrovane {

EditorScreenshot::EditorScreenshot(EditorCore& core, Host& host, ScreenshotTextRecognition::Host& textRecognitionHost,
    ScreenshotTextRecognition::Services textRecognitionServices, ScreenshotImageTransform::Host& imageTransformHost)
    : m_core(core)
    , m_host(host)
    , m_textRecognition(textRecognitionHost, core.objectWillChange(), std::move(textRecognitionServices))
    , m_imageTransform(core, imageTransformHost)
    , m_imageLoadError(core.objectWillChange())
{
}

void EditorScreenshot::applyLoadedSourceImage(const QImage& image, const WindowCaptureSurface& windowCaptureSurface)
{
    // The reset below forgets the hint; that the picture has text stays true of the loaded one.
    const auto hint = m_core.project->textRecognitionAvailabilityHint;
    m_host.setSourceImage(std::make_shared<const QImage>(image));
    m_textRecognition.handleSourceImageChangeForTextRecognition();
    applyResolvedWindowCaptureSurface(windowCaptureSurface);
    if (hint == TextRecognitionAvailabilityHint::hasText)
        m_textRecognition.setTextRecognitionAvailabilityHint(TextRecognitionAvailabilityHint::hasText);
    m_host.sourceImageDidLoad(image);
}

void EditorScreenshot::applyResolvedWindowCaptureSurface(const WindowCaptureSurface& surface)
{
    if (!m_core.project->isWindowCapture)
        return;
    m_host.withoutDirtyTracking([&] { m_core.updateProject([&](Project& changed) { changed.windowCaptureSurface = surface; }); });
}

}
