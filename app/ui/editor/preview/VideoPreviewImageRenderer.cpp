#include "app/ui/editor/preview/VideoPreviewImageRenderer.h"

#include "app/render/export/UprightSource.h"

#include <QTransform>

namespace kestrovane::VideoPreviewImageRenderer {

ExtentImage normalizedPreviewImage(const QImage& pixelBuffer, const AffineTransform& preferredTransform)
{
    const QTransform orientation(preferredTransform.a, preferredTransform.b, preferredTransform.c, preferredTransform.d,
        preferredTransform.tx, preferredTransform.ty);
    return uprightSource(pixelBuffer, orientation);
}

}
