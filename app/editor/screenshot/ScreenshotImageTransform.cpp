#include "app/editor/screenshot/ScreenshotImageTransform.h"

#include "platform/exec/MainExecutor.h"
#include "platform/text/Localizer.h"

#include <utility>

namespace kestrovane {

namespace {

constexpr double transformAnimationSeconds = 0.3;

}

ScreenshotImageTransform::ScreenshotImageTransform(Host& host, Signal<>& objectWillChange, MainExecutor* mainExecutor)
    : m_host(host)
    , m_mainExecutor(mainExecutor)
    , m_transformAngle(objectWillChange, 0)
    , m_transformScaleX(objectWillChange, 1)
    , m_transformScaleY(objectWillChange, 1)
    , m_isTransforming(objectWillChange, false)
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
    animateTransform(angleDelta, scaleX, scaleY, [self = this, lifetime = m_host.lifetime(), change, key = std::string(actionName)] {
        const auto held = lifetime.lock();
        if (!held)
            return;
        const std::string name = Localizer::shared().localizedString(key);
        if (!self->m_host.sourceImage()) {
            self->finishTransformAnimation();
            return;
        }
        self->m_host.commitTransform(change, name);
    });
}

void ScreenshotImageTransform::animateTransform(double angleDelta, double scaleX, double scaleY, std::function<void()> completion)
{
    m_transformAngle.set(*m_transformAngle + angleDelta);
    m_transformScaleX.set(*m_transformScaleX * scaleX);
    m_transformScaleY.set(*m_transformScaleY * scaleY);
    m_mainExecutor->postAfter(transformAnimationSeconds, std::move(completion));
}

void ScreenshotImageTransform::finishTransformAnimation()
{
    m_transformAngle.set(0);
    m_transformScaleX.set(1);
    m_transformScaleY.set(1);
    m_isTransforming.set(false);
}

}
