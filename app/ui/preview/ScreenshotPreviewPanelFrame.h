#pragma once

#include "platform/exec/MainExecutor.h"
#include "platform/uuid/Uuid.h"

#include <QPointer>
#include <QRect>
#include <QSizeF>

#include <functional>
#include <optional>

class QPropertyAnimation;
class QWidget;

namespace kestrovane {

// Keeps the preview's panel window sized to its card stack: a new size keeps the window's bottom edge
// and horizontal centre where they are; a growing stack enlarges canvas and window together (the
// window over 0.18 s), a shrinking one keeps the larger canvas for 0.2 s while the removed card fades,
// then snaps both; a later change within those 0.2 s supersedes the pending shrink. Under reduced or
// suppressed motion every change is immediate. Sizes are in points, rounded up to whole points for
// the window. Main thread only.
class ScreenshotPreviewPanelFrame {
public:
    struct Environment {
        MainExecutor& executor;
        std::function<bool()> reduceMotion;
        std::function<bool()> suppressesStackMotion;
        // After the displayed canvas changed.
        std::function<void()> canvasChanged;
    };

    static constexpr double resizeDuration = 0.18;
    static constexpr double shrinkDelay = 0.2;
    // A window this close to its target in both directions is left as it is.
    static constexpr double tolerance = 0.5;

    explicit ScreenshotPreviewPanelFrame(Environment);
    ~ScreenshotPreviewPanelFrame();
    ScreenshotPreviewPanelFrame(const ScreenshotPreviewPanelFrame&) = delete;
    ScreenshotPreviewPanelFrame& operator=(const ScreenshotPreviewPanelFrame&) = delete;

    // The window the view is shown in; only the first one given counts.
    void capturePanelWindow(QWidget&);
    QWidget* panelWindow() const { return m_panelWindow; }

    // The canvas in use; none means the current stack's own.
    const std::optional<QSizeF>& displayedStackCanvasSize() const { return m_displayedStackCanvasSize; }
    void setDisplayedStackCanvasSize(std::optional<QSizeF>);
    bool hasPendingShrink() const { return m_pendingStackShrinkToken.has_value(); }
    void clearPendingShrink() { m_pendingStackShrinkToken.reset(); }

    // Resizes the window about its bottom centre; nothing without a window or within the tolerance.
    void syncPanelFrame(QSizeF, bool animated);
    // For a new number of cards, with the canvas of the new stack.
    void syncCanvasAndPanelFrameForStackChange(QSizeF);

    // The window's resize in progress; none when none runs.
    QPropertyAnimation* resizeAnimation() const;

private:
    Environment m_environment;
    QPointer<QWidget> m_panelWindow;
    std::optional<QSizeF> m_displayedStackCanvasSize;
    std::optional<Uuid> m_pendingStackShrinkToken;
    QPointer<QPropertyAnimation> m_animation;
    // The last frame asked for and its exact centre: whole-point frames would otherwise drift
    // sideways by half points as the panel widens and narrows again.
    QRect m_requestedFrame;
    double m_requestedCentre = 0;
    std::shared_ptr<ScreenshotPreviewPanelFrame*> m_self;
};

}
