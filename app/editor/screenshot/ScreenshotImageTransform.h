#pragma once

#include "app/editor/core/ImageCropSnapshot.h"
#include "app/editor/screenshot/ImageOrientationChange.h"
#include "app/model/look/WindowScreenshotGeometry.h"
#include "app/model/recording/WindowCaptureSurface.h"
#include "platform/geometry/Rect.h"
#include "platform/signal/PublishedProperty.h"

#include <QImage>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace kestrovane {

struct Annotation;
class EditorCore;

// Rotating and flipping an editor's screenshot. Each operation plays the preview animation
// (transformAngle, transformScaleX and transformScaleY, published for the view to animate over 0.3 s),
// then turns or mirrors the screenshot off the main thread and carries annotations, mosaic regions and
// the window surface onto the new image as one undo step. Nothing happens while one is under way
// (isTransforming). Main thread only, owned by its editor.
class ScreenshotImageTransform {
public:
    // What the transform needs of the rest of its editor.
    class Host {
    public:
        virtual ~Host() = default;
        virtual std::shared_ptr<const QImage> sourceImage() const = 0;
        // Runs the turn or mirror of the pixels off the main thread.
        virtual void runInBackground(std::function<void()>) = 0;
        // How a window's surface is found in a screenshot whose stored surface is unresolved; empty when
        // the editor has no way to.
        virtual WindowScreenshotGeometry::SurfaceDetection windowSurfaceDetection() const = 0;
        // The new picture becomes the screenshot's source, with the window surface in its coordinates.
        virtual void replaceSourceImage(std::shared_ptr<const QImage>, const WindowCaptureSurface&) = 0;
        virtual void markScreenshotImageModified() = 0;
        // The screenshot's mosaic regions; replacing regions that are not empty filters the picture afresh.
        virtual std::vector<Rect> mosaicRegions() const = 0;
        virtual void replaceMosaicRegions(std::vector<Rect>) = 0;
        // Everything a turn or mirror changes, and putting it back whole but for the crop rectangle.
        virtual ImageCropSnapshot captureImageCropSnapshot() const = 0;
        virtual void restoreImageCropSnapshot(const ImageCropSnapshot&) = 0;
    };

    ScreenshotImageTransform(EditorCore&, Host&);
    ScreenshotImageTransform(const ScreenshotImageTransform&) = delete;
    ScreenshotImageTransform& operator=(const ScreenshotImageTransform&) = delete;

    const PublishedProperty<double>& transformAngle() const { return m_transformAngle; }
    const PublishedProperty<double>& transformScaleX() const { return m_transformScaleX; }
    const PublishedProperty<double>& transformScaleY() const { return m_transformScaleY; }
    const PublishedProperty<bool>& isTransforming() const { return m_isTransforming; }

    void rotateClockwise();
    void flipHorizontally();
    void flipVertically();
    // Back to the neutral values at once, and no transform under way.
    void finishTransformAnimation();

private:
    void startTransform(const ImageOrientationChange&, double angleDelta, double scaleX, double scaleY, std::string_view actionName);
    // Publishes the animation's end values and runs the completion on the main thread 0.3 s later.
    void animateTransform(double angleDelta, double scaleX, double scaleY, std::function<void()> completion);
    // The end of a rotate or flip: the image is turned or mirrored off the main thread, then applied.
    void commitTransform(const ImageOrientationChange&, const std::string& actionName);
    void applyTransformedImage(QImage, const std::shared_ptr<const QImage>& original, const ImageOrientationChange&,
        const std::string& actionName);
    // Sizes are fractions of the image height: multiplied by sizeRatio they keep their size in pixels.
    static Annotation orientedAnnotation(const Annotation&, const ImageOrientationChange&, double sizeRatio);

    EditorCore& m_core;
    Host& m_host;
    PublishedProperty<double> m_transformAngle;
    PublishedProperty<double> m_transformScaleX;
    PublishedProperty<double> m_transformScaleY;
    PublishedProperty<bool> m_isTransforming;
};

}
