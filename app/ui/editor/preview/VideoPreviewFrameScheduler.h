#pragma once

#include "app/ui/kit/Utilities/DisplayTickSource.h"
#include "platform/exec/MainExecutor.h"

#include <QPointer>
#include <QWindow>

#include <functional>
#include <memory>
#include <optional>

namespace kestrovane {

// Decides when the video preview may draw. It owns a display link on the window's screen that ticks at
// the screen's refresh (at most 60 Hz) while the preview is active, and a draw gate that refuses while
// the window is hidden, minimised or unexposed and lets a window being dragged redraw at most twelve
// times a second. Main thread only; what it schedules holds it weakly.
class VideoPreviewFrameScheduler {
public:
    // What the window's system says of it. A window wholly covered by others is often still reported
    // exposed (always under a compositing manager); it then draws frames nobody sees.
    struct WindowState {
        bool visible = false;
        bool minimised = false;
        bool exposed = false;
        bool allowsDrawing() const { return visible && !minimised && exposed; }
    };

    // What the scheduler needs of the machine; tests replace the tick source and the window queries.
    struct Environment {
        MainExecutor* executor = nullptr;
        // The refresh rate of the window's screen, else of the primary screen, else of the first; none
        // without any screen.
        std::function<std::optional<double>(const QWindow&)> screenRefreshRate;
        std::function<std::unique_ptr<DisplayTickSource>(FrameRateRange, DisplayTickSource::Tick)> makeDisplayLink;
        std::function<WindowState(const QWindow&)> windowState;

        // Qt's screens and window state, and frame tickers on the executor's clock.
        static Environment live(MainExecutor&);
    };

    static constexpr double windowMotionResetDelay = 0.12;
    static constexpr double windowMotionMinimumDrawInterval = 1.0 / 12;

    explicit VideoPreviewFrameScheduler(Environment);
    ~VideoPreviewFrameScheduler();
    VideoPreviewFrameScheduler(const VideoPreviewFrameScheduler&) = delete;
    VideoPreviewFrameScheduler& operator=(const VideoPreviewFrameScheduler&) = delete;

    // Called with the tick's host time on each tick of a drawable window.
    std::function<void(double hostTime)> onDisplayTick;
    // Called when a draw that was refused may happen now.
    std::function<void()> onDeferredWindowMotionDraw;

    // Drops the link without a window or for a project that is not a video; else makes it once (from
    // the window's screen) and runs it while active, pauses it otherwise.
    void syncDisplayLink(QWindow*, bool isVideo, bool isActive);
    // Observes the window's moves and exposure, or stops observing without one.
    void syncWindowMotionObservation(QWindow*);
    // Whether a draw may happen now; while the window moves, at most one per 1/12 s, remembering a
    // refused one for when the motion ends.
    bool shouldDrawNow();
    // Drops the link, stops observing and cancels the motion's end. Also run on destruction.
    void teardown();

    DisplayTickSource* displayLink() const { return m_displayLink.get(); }
    QWindow* observedWindow() const { return m_observedWindow; }
    bool isWindowMotionActive() const { return m_windowMotionActive; }
    // Whether the observed window may be drawn into now; false without one.
    bool isObservedWindowDrawable() const;

private:
    class WindowWatcher;

    double now() const;
    void handleDisplayLinkTick(double targetTime);
    void handleWindowDidMove();
    void handleWindowExposureChange();
    void detachWindowMotionObserver();

    Environment m_environment;
    std::unique_ptr<DisplayTickSource> m_displayLink;
    QPointer<QWindow> m_observedWindow;
    std::unique_ptr<WindowWatcher> m_windowWatcher;
    MainExecutor::Scheduled m_windowMotionResetWorkItem;
    bool m_windowMotionActive = false;
    bool m_pendingRedrawAfterWindowMotion = false;
    double m_lastWindowMotionDrawTime = 0;
    std::shared_ptr<bool> m_alive = std::make_shared<bool>(true);
};

}
