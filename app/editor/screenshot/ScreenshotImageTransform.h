#pragma once

#include "app/editor/screenshot/ImageOrientationChange.h"
#include "platform/signal/PublishedProperty.h"

#include <QImage>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

namespace kestrovane {

class MainExecutor;

// Rotating and flipping an editor's screenshot. Each operation plays the preview animation
// (transformAngle, transformScaleX and transformScaleY, published for the view to animate over 0.3 s),
// then has the editor turn or mirror the screenshot off the main thread and carry annotations, mosaic
// regions and the window surface onto the new image as one undo step. Nothing happens while one is
// under way (isTransforming). Main thread only, owned by its editor.
class ScreenshotImageTransform {
public:
    // What the transform needs of its editor.
    class Host {
    public:
        virtual ~Host() = default;
        virtual std::shared_ptr<const QImage> sourceImage() const = 0;
        // Turns or mirrors the image and applies it; calls finishTransformAnimation() once done.
        virtual void commitTransform(const ImageOrientationChange&, const std::string& actionName) = 0;
        // Keeps the editor alive while the end of the animation is handled.
        virtual std::weak_ptr<void> lifetime() const = 0;
    };

    ScreenshotImageTransform(Host&, Signal<>& objectWillChange, MainExecutor*);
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

    Host& m_host;
    MainExecutor* m_mainExecutor;
    PublishedProperty<double> m_transformAngle;
    PublishedProperty<double> m_transformScaleX;
    PublishedProperty<double> m_transformScaleY;
    PublishedProperty<bool> m_isTransforming;
};

}
