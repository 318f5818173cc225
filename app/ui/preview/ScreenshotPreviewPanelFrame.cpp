#include "app/ui/preview/ScreenshotPreviewPanelFrame.h"

#include <QPropertyAnimation>
#include <QWidget>

#include <cmath>

namespace kestrovane {

ScreenshotPreviewPanelFrame::ScreenshotPreviewPanelFrame(Environment environment)
    : m_environment(std::move(environment))
    , m_self(std::make_shared<ScreenshotPreviewPanelFrame*>(this))
{
}

ScreenshotPreviewPanelFrame::~ScreenshotPreviewPanelFrame()
{
    if (m_animation)
        m_animation->stop();
}

void ScreenshotPreviewPanelFrame::capturePanelWindow(QWidget& window)
{
    if (!m_panelWindow)
        m_panelWindow = &window;
}

void ScreenshotPreviewPanelFrame::setDisplayedStackCanvasSize(std::optional<QSizeF> size)
{
    if (size == m_displayedStackCanvasSize)
        return;
    m_displayedStackCanvasSize = size;
    if (m_environment.canvasChanged)
        m_environment.canvasChanged();
}

QPropertyAnimation* ScreenshotPreviewPanelFrame::resizeAnimation() const
{
    return m_animation && m_animation->state() == QAbstractAnimation::Running ? m_animation.data() : nullptr;
}

void ScreenshotPreviewPanelFrame::syncPanelFrame(QSizeF size, bool animated)
{
    if (!m_panelWindow)
        return;
    const int width = static_cast<int>(std::ceil(size.width()));
    const int height = static_cast<int>(std::ceil(size.height()));
    // A resize still running ends where it is: its old target no longer counts.
    if (m_animation)
        m_animation->stop();
    const QRect frame = m_panelWindow->geometry();
    if (std::abs(frame.width() - width) < tolerance && std::abs(frame.height() - height) < tolerance)
        return;
    // The toolkit's y grows downwards, so the bottom edge stays by moving the top.
    const double middle = frame == m_requestedFrame ? m_requestedCentre : frame.x() + frame.width() / 2.0;
    const QRect target(static_cast<int>(std::floor(middle - width / 2.0 + 0.5)), frame.y() + frame.height() - height, width, height);
    m_requestedFrame = target;
    m_requestedCentre = middle;
    if (!animated || m_environment.reduceMotion()) {
        m_panelWindow->setGeometry(target);
        return;
    }
    if (!m_animation) {
        m_animation = new QPropertyAnimation(m_panelWindow, "geometry", m_panelWindow);
        m_animation->setEasingCurve(QEasingCurve::InOutQuad);
        m_animation->setDuration(static_cast<int>(resizeDuration * 1000));
    }
    m_animation->setStartValue(frame);
    m_animation->setEndValue(target);
    m_animation->start();
}

void ScreenshotPreviewPanelFrame::syncCanvasAndPanelFrameForStackChange(QSizeF size)
{
    m_pendingStackShrinkToken.reset();
    const QSizeF current = m_displayedStackCanvasSize.value_or(size);
    if (m_environment.reduceMotion() || m_environment.suppressesStackMotion()) {
        setDisplayedStackCanvasSize(size);
        syncPanelFrame(size, false);
        return;
    }
    const bool shrinks = std::ceil(size.width()) < std::ceil(current.width()) - tolerance
        || std::ceil(size.height()) < std::ceil(current.height()) - tolerance;
    if (!shrinks) {
        setDisplayedStackCanvasSize(size);
        syncPanelFrame(size, true);
        return;
    }
    const Uuid token = Uuid::random();
    m_pendingStackShrinkToken = token;
    m_environment.executor.postAfter(shrinkDelay, [self = std::weak_ptr(m_self), token, size] {
        const auto alive = self.lock();
        if (!alive || (*alive)->m_pendingStackShrinkToken != token)
            return;
        ScreenshotPreviewPanelFrame& frame = **alive;
        frame.setDisplayedStackCanvasSize(size);
        frame.syncPanelFrame(size, false);
        frame.m_pendingStackShrinkToken.reset();
    });
}

}
