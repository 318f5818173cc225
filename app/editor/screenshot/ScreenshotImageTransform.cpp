#include "app/editor/screenshot/ScreenshotImageTransform.h"

#include "app/editor/annotations/editing/AnnotationImageMapping.h"
#include "app/editor/core/EditorCore.h"
#include "platform/exec/MainExecutor.h"
#include "platform/image/ImageOrientation.h"
#include "platform/text/Localizer.h"

#include <utility>

namespace kestrovane {

namespace {

constexpr double transformAnimationSeconds = 0.3;

// A surface rect that, carried over, covers the whole new image or has become too thin is dropped; the
// surface stays resolved with its corner ratio.
WindowCaptureSurface orientedSurface(const WindowCaptureSurface& surface, const ImageOrientationChange& change)
{
    if (!surface.isResolved)
        return {};
    WindowCaptureSurface oriented { .isResolved = true, .rect = std::nullopt, .cornerRadiusRatio = surface.cornerRadiusRatio };
    if (!surface.rect)
        return oriented;
    const CodableRect& stored = *surface.rect;
    if (const auto rect = WindowScreenshotGeometry::sanitizedSurfaceRect(Rect { stored.x, stored.y, stored.width, stored.height })) {
        if (const auto carried = WindowScreenshotGeometry::sanitizedSurfaceRect(change.carried(*rect)))
            oriented.rect = CodableRect { carried->x, carried->y, carried->width, carried->height };
    }
    return oriented;
}

}

ScreenshotImageTransform::ScreenshotImageTransform(EditorCore& core, Host& host)
    : m_core(core)
    , m_host(host)
    , m_transformAngle(core.objectWillChange(), 0)
    , m_transformScaleX(core.objectWillChange(), 1)
    , m_transformScaleY(core.objectWillChange(), 1)
    , m_isTransforming(core.objectWillChange(), false)
{
}

// Clockwise on screen: the view's y axis points down, so a positive angle turns clockwise.
void ScreenshotImageTransform::rotateClockwise()
{
    startTransform({ .degrees = 90 }, 90, 1, 1, "Rotate Right");
}

void ScreenshotImageTransform::flipHorizontally()
{
    startTransform({ .flipHorizontally = true }, 0, -1, 1, "Flip Horizontal");
}

void ScreenshotImageTransform::flipVertically()
{
    startTransform({ .flipVertically = true }, 0, 1, -1, "Flip Vertical");
}

void ScreenshotImageTransform::startTransform(const ImageOrientationChange& change, double angleDelta, double scaleX, double scaleY,
    std::string_view actionName)
{
    if (*m_isTransforming)
        return;
    m_isTransforming.set(true);
    animateTransform(angleDelta, scaleX, scaleY, [self = this, lifetime = m_core.lifetime(), change, key = std::string(actionName)] {
        const auto held = lifetime.lock();
        if (!held)
            return;
        const std::string name = Localizer::shared().localizedString(key);
        if (!self->m_host.sourceImage()) {
            self->finishTransformAnimation();
            return;
        }
        self->commitTransform(change, name);
    });
}

void ScreenshotImageTransform::animateTransform(double angleDelta, double scaleX, double scaleY, std::function<void()> completion)
{
    m_transformAngle.set(*m_transformAngle + angleDelta);
    m_transformScaleX.set(*m_transformScaleX * scaleX);
    m_transformScaleY.set(*m_transformScaleY * scaleY);
    m_core.mainExecutor().postAfter(transformAnimationSeconds, std::move(completion));
}

void ScreenshotImageTransform::finishTransformAnimation()
{
    m_transformAngle.set(0);
    m_transformScaleX.set(1);
    m_transformScaleY.set(1);
    m_isTransforming.set(false);
}

// The worker gets its own QImage, sharing the pixels with the editor's: a QImage is reentrant, not
// thread-safe, and the editor's image is never written, so nothing is copied. The result is applied
// only onto the very image it was made from: anything that replaced the image meanwhile (an undo, a
// crop) wins.
void ScreenshotImageTransform::commitTransform(const ImageOrientationChange& change, const std::string& actionName)
{
    const std::shared_ptr<const QImage> original = m_host.sourceImage();
    m_host.runInBackground([self = this, lifetime = m_core.lifetime(), executor = &m_core.mainExecutor(), pixels = QImage(*original),
                               original, change, actionName] {
        auto rendered = orientedImage(pixels, change.degrees, change.flipHorizontally, change.flipVertically);
        executor->post([self, lifetime, original, change, actionName, rendered = std::move(rendered)]() mutable {
            const auto held = lifetime.lock();
            if (!held)
                return;
            if (rendered && self->m_host.sourceImage().get() == original.get())
                self->applyTransformedImage(std::move(*rendered), original, change, actionName);
            self->finishTransformAnimation();
        });
    });
}

// Sizes are fractions of the image height, so a turn that changes the height rescales them to keep
// their size in pixels. The crop rectangle and the annotation selection stay as they are.
void ScreenshotImageTransform::applyTransformedImage(QImage image, const std::shared_ptr<const QImage>& original,
    const ImageOrientationChange& change, const std::string& actionName)
{
    ImageCropSnapshot before = m_host.captureImageCropSnapshot();
    WindowCaptureSurface surface = m_core.project->windowCaptureSurface;
    if (m_core.project->isWindowCapture) {
        surface = WindowScreenshotGeometry::resolvedSurface(surface, *original, m_host.windowSurfaceDetection());
        before.windowCaptureSurface = surface;
    }
    const WindowCaptureSurface newSurface = orientedSurface(surface, change);
    const double newHeight = image.height();
    const double sizeRatio = newHeight >= 1 ? original->height() / newHeight : 1;

    m_host.replaceSourceImage(std::make_shared<const QImage>(std::move(image)), newSurface);
    m_host.markScreenshotImageModified();

    std::vector<Annotation> annotations;
    annotations.reserve(m_core.project->annotations.size());
    for (const auto& annotation : m_core.project->annotations)
        annotations.push_back(orientedAnnotation(annotation, change, sizeRatio));
    m_core.updateProject([&](Project& changed) { changed.annotations = std::move(annotations); });
    std::vector<Rect> regions;
    for (const auto& region : m_host.mosaicRegions())
        regions.push_back(change.carried(region));
    m_host.replaceMosaicRegions(std::move(regions));
    m_core.stampUpdatedAt();
    m_core.objectWillChange().emit();

    const ImageCropSnapshot after = m_host.captureImageCropSnapshot();
    m_core.registerUndoRedo(
        actionName, [this, before] { m_host.restoreImageCropSnapshot(before); }, [this, after] { m_host.restoreImageCropSnapshot(after); });
}

Annotation ScreenshotImageTransform::orientedAnnotation(const Annotation& annotation, const ImageOrientationChange& change, double sizeRatio)
{
    return AnnotationImageMapping::mapped(
        annotation, [&](const Point& point) { return change.carried(point); }, [&](double size) { return size * sizeRatio; });
}

}
