#include "app/editor/EditorViewModel.h"
#include "app/editor/EditorViewModelServices.h"
#include "app/editor/look/ImageCropSnapshot.h"
#include "app/editor/annotations/EditorAnnotations.h"
#include "app/editor/screenshot/ScreenshotImageTransform.h"
#include "app/editor/screenshot/ScreenshotTextRecognition.h"

#include "app/editor/annotations/AnnotationImageMapping.h"
#include "app/model/look/WindowScreenshotGeometry.h"
#include "platform/image/ImageOrientation.h"

namespace kestrovane {

namespace {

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

// The worker gets its own QImage, sharing the pixels with the editor's: a QImage is reentrant, not
// thread-safe, and the editor's image is never written, so nothing is copied. The result is applied
// only onto the very image it was made from: anything that replaced the image meanwhile (an undo, a
// crop) wins.
void EditorViewModel::commitTransform(const ImageOrientationChange& change, const std::string& actionName)
{
    const std::shared_ptr<const QImage> original = *sourceImage;
    m_services->runInBackground([weakEditor = weak_from_this(), executor = m_services->mainExecutor, pixels = QImage(*original), original,
                                   change, actionName] {
        auto rendered = orientedImage(pixels, change.degrees, change.flipHorizontally, change.flipVertically);
        executor->post([weakEditor, original, change, actionName, rendered = std::move(rendered)]() mutable {
            auto editor = weakEditor.lock();
            if (!editor)
                return;
            if (rendered && editor->sourceImage->get() == original.get())
                editor->applyTransformedImage(std::move(*rendered), original, change, actionName);
            editor->m_imageTransform->finishTransformAnimation();
        });
    });
}

// Sizes are fractions of the image height, so a turn that changes the height rescales them to keep
// their size in pixels. The crop rectangle and the annotation selection stay as they are.
void EditorViewModel::applyTransformedImage(QImage image, const std::shared_ptr<const QImage>& original,
    const ImageOrientationChange& change, const std::string& actionName)
{
    ImageCropSnapshot before = captureImageCropSnapshot();
    WindowCaptureSurface surface = project->windowCaptureSurface;
    if (project->isWindowCapture) {
        surface = WindowScreenshotGeometry::resolvedSurface(surface, *original, m_services->detectWindowSurface);
        before.windowCaptureSurface = surface;
    }
    const WindowCaptureSurface newSurface = orientedSurface(surface, change);
    const Size newSize { static_cast<double>(image.width()), static_cast<double>(image.height()) };
    const double sizeRatio = newSize.height >= 1 ? original->height() / newSize.height : 1;

    sourceImage.set(std::make_shared<const QImage>(std::move(image)));
    m_textRecognition->handleSourceImageChangeForTextRecognition();
    updateProject([&](Project& changed) { changed.windowCaptureSurface = newSurface; });
    sourceAspectRatio.set(newSize.width / newSize.height);
    sourcePixelSize.set(newSize);
    screenshotImageModified = true;

    std::vector<Annotation> annotations;
    annotations.reserve(project->annotations.size());
    for (const auto& annotation : project->annotations)
        annotations.push_back(orientedAnnotation(annotation, change, sizeRatio));
    updateProject([&](Project& changed) { changed.annotations = std::move(annotations); });
    std::vector<Rect> regions;
    regions.reserve(m_annotations->mosaicRegions()->size());
    for (const auto& region : *m_annotations->mosaicRegions())
        regions.push_back(change.carried(region));
    m_annotations->mosaicRegions().set(std::move(regions));
    if (!m_annotations->mosaicRegions()->empty())
        m_annotations->updatePixelatedImage();
    stampUpdatedAt();
    m_objectWillChange.emit();

    const ImageCropSnapshot after = captureImageCropSnapshot();
    registerUndoRedo(
        actionName, [before](EditorViewModel& editor) { editor.restoreImageSnapshot(before, false); },
        [after](EditorViewModel& editor) { editor.restoreImageSnapshot(after, false); });
}

Annotation EditorViewModel::orientedAnnotation(const Annotation& annotation, const ImageOrientationChange& change, double sizeRatio)
{
    return AnnotationImageMapping::mapped(
        annotation, [&](const Point& point) { return change.carried(point); }, [&](double size) { return size * sizeRatio; });
}

}
