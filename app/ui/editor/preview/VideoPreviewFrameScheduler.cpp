#include "app/ui/editor/preview/VideoPreviewFrameScheduler.h"

#include "app/ui/kit/Utilities/FrameTicker.h"
#include "platform/exec/Clock.h"

#include <QEvent>
#include <QGuiApplication>
#include <QScreen>

namespace kestrovane {

// Hears the observed window's moves and exposure changes: moves and exposures arrive as events of the
// window, visibility changes (minimising among them) as its signal.
class VideoPreviewFrameScheduler::WindowWatcher final : public QObject {
public:
    WindowWatcher(QWindow& window, std::function<void()> moved, std::function<void()> exposureChanged)
        : m_window(&window)
        , m_moved(std::move(moved))
        , m_exposureChanged(std::move(exposureChanged))
    {
        window.installEventFilter(this);
        m_visibility = QObject::connect(&window, &QWindow::visibilityChanged, this, [this] { m_exposureChanged(); });
    }

    ~WindowWatcher() override
    {
        QObject::disconnect(m_visibility);
        if (m_window)
            m_window->removeEventFilter(this);
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (watched == m_window) {
            if (event->type() == QEvent::Move)
                m_moved();
            else if (event->type() == QEvent::Expose)
                m_exposureChanged();
        }
        return false;
    }

private:
    QPointer<QWindow> m_window;
    std::function<void()> m_moved;
    std::function<void()> m_exposureChanged;
    QMetaObject::Connection m_visibility;
};

VideoPreviewFrameScheduler::Environment VideoPreviewFrameScheduler::Environment::live(MainExecutor& executor)
{
    return {
        .executor = &executor,
        .screenRefreshRate = [](const QWindow& window) -> std::optional<double> {
            QScreen* screen = window.screen();
            if (!screen)
                screen = QGuiApplication::primaryScreen();
            if (!screen && !QGuiApplication::screens().isEmpty())
                screen = QGuiApplication::screens().first();
            if (!screen)
                return std::nullopt;
            return screen->refreshRate();
        },
        .makeDisplayLink = [&clock = executor.clock()](FrameRateRange range, DisplayTickSource::Tick tick) -> std::unique_ptr<DisplayTickSource> {
            return std::make_unique<FrameTicker>(clock, range, std::move(tick));
        },
        .windowState = [](const QWindow& window) {
            const auto visibility = window.visibility();
            return WindowState {
                .visible = window.isVisible() && visibility != QWindow::Hidden,
                .minimised = visibility == QWindow::Minimized || window.windowStates().testFlag(Qt::WindowMinimized),
                .exposed = window.isExposed(),
            };
        },
    };
}

VideoPreviewFrameScheduler::VideoPreviewFrameScheduler(Environment environment)
    : m_environment(std::move(environment))
{
}

VideoPreviewFrameScheduler::~VideoPreviewFrameScheduler()
{
    teardown();
    *m_alive = false;
}

double VideoPreviewFrameScheduler::now() const
{
    return m_environment.executor->clock().continuousNow();
}

void VideoPreviewFrameScheduler::syncDisplayLink(QWindow* window, bool isVideo, bool isActive)
{
    if (!window || !isVideo) {
        m_displayLink.reset();
        return;
    }
    if (!m_displayLink) {
        const auto refreshRate = m_environment.screenRefreshRate(*window);
        if (!refreshRate)
            return;
        m_displayLink = m_environment.makeDisplayLink(FrameRateRange::forScreenRefreshRate(*refreshRate),
            [this, alive = std::weak_ptr(m_alive)](double targetTime) {
                if (alive.lock())
                    handleDisplayLinkTick(targetTime);
            });
    }
    m_displayLink->setPaused(!isActive);
}

bool VideoPreviewFrameScheduler::isObservedWindowDrawable() const
{
    return m_observedWindow && m_environment.windowState(*m_observedWindow).allowsDrawing();
}

void VideoPreviewFrameScheduler::handleDisplayLinkTick(double targetTime)
{
    if (!isObservedWindowDrawable())
        return;
    const double tickTime = targetTime > 0 ? targetTime : now();
    if (onDisplayTick)
        onDisplayTick(tickTime);
}

void VideoPreviewFrameScheduler::syncWindowMotionObservation(QWindow* window)
{
    if (m_observedWindow) {
        if (!window) {
            detachWindowMotionObserver();
            return;
        }
        if (window == m_observedWindow)
            return;
    } else if (!window) {
        // A window that went away leaves its watcher behind.
        m_windowWatcher.reset();
        return;
    }
    detachWindowMotionObserver();
    m_observedWindow = window;
    const std::weak_ptr<bool> alive = m_alive;
    m_windowWatcher = std::make_unique<WindowWatcher>(*window,
        [this, alive] {
            if (alive.lock())
                handleWindowDidMove();
        },
        [this, alive] {
            if (alive.lock())
                handleWindowExposureChange();
        });
}

// Looked at once more on the next turn, when the window system has settled: a window that shows
// again is drawn at once.
void VideoPreviewFrameScheduler::handleWindowExposureChange()
{
    m_environment.executor->post([this, alive = std::weak_ptr(m_alive)] {
        if (!alive.lock() || !isObservedWindowDrawable())
            return;
        if (onDisplayTick)
            onDisplayTick(now());
        if (onDeferredWindowMotionDraw)
            onDeferredWindowMotionDraw();
    });
}

void VideoPreviewFrameScheduler::handleWindowDidMove()
{
    m_windowMotionActive = true;
    m_windowMotionResetWorkItem.cancel();
    m_windowMotionResetWorkItem = m_environment.executor->postAfter(windowMotionResetDelay, [this, alive = std::weak_ptr(m_alive)] {
        if (!alive.lock())
            return;
        m_windowMotionActive = false;
        m_lastWindowMotionDrawTime = 0;
        if (std::exchange(m_pendingRedrawAfterWindowMotion, false) && onDeferredWindowMotionDraw)
            onDeferredWindowMotionDraw();
    });
}

bool VideoPreviewFrameScheduler::shouldDrawNow()
{
    if (!isObservedWindowDrawable())
        return false;
    if (m_windowMotionActive) {
        const double time = now();
        if (time - m_lastWindowMotionDrawTime < windowMotionMinimumDrawInterval) {
            m_pendingRedrawAfterWindowMotion = true;
            return false;
        }
        m_lastWindowMotionDrawTime = time;
    }
    return true;
}

void VideoPreviewFrameScheduler::detachWindowMotionObserver()
{
    m_windowWatcher.reset();
    m_observedWindow = nullptr;
    m_windowMotionActive = false;
    m_pendingRedrawAfterWindowMotion = false;
    m_lastWindowMotionDrawTime = 0;
}

void VideoPreviewFrameScheduler::teardown()
{
    m_displayLink.reset();
    detachWindowMotionObserver();
    m_windowMotionResetWorkItem.cancel();
    m_windowMotionResetWorkItem = {};
}

}
