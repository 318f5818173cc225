#include "app/ui/editor/canvas/PreviewScreenshotBackground.h"

#include "app/model/project/Project.h"
#include "app/render/export/ScreenshotRenderSteps.h"
#include "platform/image/ImageFormat.h"

namespace kestrovane {

bool PreviewScreenshotBackground::isPicture(CanvasBackgroundMode mode)
{
    return mode == CanvasBackgroundMode::preset || mode == CanvasBackgroundMode::image || mode == CanvasBackgroundMode::meshGradient;
}

const QImage& PreviewScreenshotBackground::picture(const Project& project, const QImage& source, QSize pixelSize, double exportWidth)
{
    const ProjectLook& look = project.look;
    Key key { look.canvasBackgroundMode, look.canvasBackground, look.canvasBackgroundPreset, look.canvasCustomBackgroundURL,
        look.canvasBackgroundBlurRadius, look.canvasMeshGradient, source.cacheKey(), pixelSize, exportWidth };
    if (m_key == key)
        return m_picture;
    m_key = std::move(key);
    m_picture = {};
    if (pixelSize.isEmpty() || source.isNull() || !(exportWidth > 0))
        return m_picture;
    const Rect canvas { 0, 0, static_cast<double>(pixelSize.width()), static_cast<double>(pixelSize.height()) };
    // The rows of a background made on the canvas run from its top, as the card's do.
    m_picture = ScreenshotRender::makeBackground(project, ExtentImage(source.convertToFormat(imagePixelFormat)), canvas,
        pixelSize.width() / exportWidth).pixels();
    return m_picture;
}

}
