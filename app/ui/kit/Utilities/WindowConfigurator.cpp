#include "app/ui/kit/Utilities/WindowConfigurator.h"

#include "app/capture/permissions/CaptureSurfaceSuppressionCoordinator.h"
#include "app/state/placement/HomeToolbarDisplayResolver.h"
#include "app/state/placement/HomeToolbarPlacement.h"
#include "app/ui/kit/DesignSystem/DSColors.h"
#include "app/ui/kit/Utilities/FramelessResizeGrips.h"
#include "app/ui/kit/Utilities/KestrovaneAppearance.h"
#include "app/ui/kit/Utilities/StandardWindowButtons.h"
#include "app/ui/kit/Utilities/WindowDragGesture.h"
#include "app/ui/kit/Utilities/X11WindowHints.h"

#include <QApplication>
#include <QCursor>
#include <QGuiApplication>
#include <QPointer>
#include <QPropertyAnimation>
#include <QScreen>
#include <QTimer>
#include <QWidget>
#include <QWindow>

#include <cmath>
#include <cstdlib>
#include <map>
#include <optional>
#include <set>
#include <utility>

namespace kestrovane::WindowConfigurator {

namespace {

constexpr const char* frameAnimationName = "windowFrameAnimation";

bool isFinite(QPointF point)
{
    return std::isfinite(point.x()) && std::isfinite(point.y());
}

QPointF centredOrigin(const QRectF& visibleFrame, QSizeF size)
{
    return { visibleFrame.center().x() - size.width() / 2, visibleFrame.center().y() - size.height() / 2 };
}

double nonNegative(double side)
{
    return std::isfinite(side) && side > 0 ? side : 0;
}

// The placement computes in the state's space, where y grows upwards; mirrored about the x axis the
// same rule holds in Qt's space, where it grows downwards. Both ways are the same.
Rect mirrored(const QRectF& rect)
{
    return { rect.x(), -(rect.y() + rect.height()), rect.width(), rect.height() };
}

QRectF mirrored(const Rect& rect)
{
    return { rect.x, -(rect.y + rect.height), rect.width, rect.height };
}

std::optional<DisplayScreen> displayScreen(const QScreen* screen)
{
    if (!screen)
        return std::nullopt;
    return DisplayScreen { std::nullopt, mirrored(QRectF(screen->geometry())), mirrored(QRectF(screen->availableGeometry())),
        screen->devicePixelRatio() };
}

QScreen* mainScreen()
{
    if (auto* primary = QGuiApplication::primaryScreen())
        return primary;
    const auto screens = QGuiApplication::screens();
    return screens.isEmpty() ? nullptr : screens.front();
}

QRect aligned(const QRectF& frame)
{
    return { static_cast<int>(std::lround(frame.x())), static_cast<int>(std::lround(frame.y())), static_cast<int>(std::lround(frame.width())),
        static_cast<int>(std::lround(frame.height())) };
}

bool isX11()
{
    return QGuiApplication::platformName() == QLatin1String("xcb");
}

// Shows a window hidden for a capture where it was. A Wayland desktop places a window of XWayland that
// maps again as a new one: sway tiles it, though it floated where the person had it. A window that was
// not maximized (sway marks the windows it tiles maximized) keeps its size while it maps, which has a
// tiling desktop float it at that size as it did before, and gets its own size limits back once the
// desktop has shown it. A maximized one is shown as it is, for the desktop to tile again.
class WindowPlaceKeeper final : public QObject {
public:
    struct Place {
        QRect geometry;
        bool maximized = false;
    };

    // How long after it is exposed the desktop has to have placed the window.
    static constexpr int settleMilliseconds = 500;

    static void showAgain(QWidget& window, const Place& place)
    {
        // A keeper still waiting from the capture before gives the window its own limits back first.
        if (auto* earlier = window.findChild<QObject*>(objectName(), Qt::FindDirectChildrenOnly))
            static_cast<WindowPlaceKeeper*>(earlier)->release();
        if (place.maximized) {
            window.show();
            return;
        }
        auto* keeper = new WindowPlaceKeeper(window, place.geometry.size());
        window.setGeometry(place.geometry);
        window.setFixedSize(place.geometry.size());
        window.show();
        if (QWindow* handle = window.windowHandle())
            handle->installEventFilter(keeper);
        else
            keeper->release();
    }

private:
    static QString objectName() { return QStringLiteral("kestrovaneWindowPlaceKeeper"); }

    WindowPlaceKeeper(QWidget& window, QSize held)
        : QObject(&window)
        , m_window(window)
        , m_minimum(window.minimumSize())
        , m_maximum(window.maximumSize())
        , m_held(held)
    {
        setObjectName(objectName());
    }

    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::Expose && !m_released) {
            watched->removeEventFilter(this);
            QTimer::singleShot(settleMilliseconds, this, [this] { release(); });
        }
        return false;
    }

    // The window's own size limits again, unless they were set anew meanwhile (a new style); the keeper goes.
    void release()
    {
        if (std::exchange(m_released, true))
            return;
        setObjectName(QString());
        if (m_window.minimumSize() == m_held && m_window.maximumSize() == m_held) {
            m_window.setMinimumSize(m_minimum);
            m_window.setMaximumSize(m_maximum);
        }
        deleteLater();
    }

    QWidget& m_window;
    QSize m_minimum;
    QSize m_maximum;
    QSize m_held;
    bool m_released = false;
};


// The X window of ours that the capture suppression knows, for as long as the window has it: a new X
// window replaces the old one there, and none is left behind when the widget goes.
class WindowCaptureRegistration final : public QObject {
public:
    static void track(QWidget& window, CaptureSurfaceSuppressionCoordinator::WindowID id)
    {
        auto* registration = window.findChild<WindowCaptureRegistration*>(objectName(), Qt::FindDirectChildrenOnly);
        if (!registration)
            registration = new WindowCaptureRegistration(window);
        registration->registerID(id);
    }
    ~WindowCaptureRegistration() override
    {
        if (m_id)
            CaptureSurfaceSuppressionCoordinator::shared()->unregisterWindow(*m_id);
    }

private:
    static QString objectName() { return QStringLiteral("kestrovaneCaptureRegistration"); }

    explicit WindowCaptureRegistration(QWidget& window)
        : QObject(&window)
    {
        setObjectName(objectName());
    }

    // Where a capture cannot leave our windows out of its pictures (a Wayland desktop's screen cast),
    // the coordinator hides them through this for the capture and shows them again after it. Only a
    // window that was shown is hidden, and only those are shown again: a window closed or withdrawn
    // before the capture (the welcome window after onboarding) stays so. Each comes back as it was
    // (WindowPlaceKeeper).
    static void installWindowHiding(CaptureSurfaceSuppressionCoordinator& coordinator)
    {
        static bool installed = false;
        if (std::exchange(installed, true))
            return;
        coordinator.setWindowHidingHook(
            [hiddenByUs = std::map<WId, WindowPlaceKeeper::Place>()](CaptureSurfaceSuppressionCoordinator::WindowID id, bool hidden) mutable {
                const auto window = static_cast<WId>(id);
                const auto found = hiddenByUs.find(window);
                std::optional<WindowPlaceKeeper::Place> wasAt;
                if (found != hiddenByUs.end()) {
                    wasAt = found->second;
                    hiddenByUs.erase(found);
                }
                for (QWidget* widget : QApplication::topLevelWidgets()) {
                    if (widget->internalWinId() != window)
                        continue;
                    if (hidden && widget->isVisible()) {
                        hiddenByUs.emplace(window, WindowPlaceKeeper::Place { widget->geometry(), widget->isMaximized() });
                        widget->hide();
                    } else if (!hidden && wasAt) {
                        WindowPlaceKeeper::showAgain(*widget, *wasAt);
                    }
                }
            });
    }

    void registerID(CaptureSurfaceSuppressionCoordinator::WindowID id)
    {
        const auto& coordinator = CaptureSurfaceSuppressionCoordinator::shared();
        installWindowHiding(*coordinator);
        if (m_id && *m_id != id)
            coordinator->unregisterWindow(*m_id);
        m_id = id;
        coordinator->registerWindow(id);
    }

    std::optional<CaptureSurfaceSuppressionCoordinator::WindowID> m_id;
};

// Qt gives a window an alpha channel, or takes it away, only as it makes its native window. A
// top-level widget moved into another widget loses its native window; moved back out, it gets a new
// one when next asked.
void dropNativeWindow(QWidget& window)
{
    const QRect geometry = window.geometry();
    const bool moved = window.testAttribute(Qt::WA_Moved);
    const Qt::WindowFlags flags = window.windowFlags();
    QWidget* parent = window.parentWidget();
    {
        QWidget holder;
        window.setParent(&holder);
        window.setParent(parent, flags);
    }
    window.resize(geometry.size());
    if (moved)
        window.move(geometry.topLeft());
}

void setClearBackground(QWidget& window, bool clear)
{
    if (window.testAttribute(Qt::WA_TranslucentBackground) == clear)
        return;
    window.setAttribute(Qt::WA_TranslucentBackground, clear);
    if (window.testAttribute(Qt::WA_WState_Created))
        dropNativeWindow(window);
}

Qt::WindowFlags styledFlags(Qt::WindowFlags flags, const WindowStyle& style)
{
    flags &= ~Qt::WindowType_Mask;
    flags |= style.isPanel ? Qt::Tool : Qt::Window;
    flags |= Qt::FramelessWindowHint;
    flags.setFlag(Qt::WindowStaysOnTopHint, style.level != WindowStyle::Level::normal);
    flags.setFlag(Qt::WindowTransparentForInput, false);
    return flags;
}

QPalette styledPalette(const WindowStyle& style)
{
    QPalette palette = KestrovaneAppearance::forcedDark();
    if (!style.clearBackground) {
        const QColor background = DS::Colors::toQColor(DS::Colors::mix(DS::Colors::System::windowBackground, DS::Colors::accent(), 0));
        for (const auto group : { QPalette::Active, QPalette::Inactive, QPalette::Disabled })
            palette.setColor(group, QPalette::Window, background);
    }
    return palette;
}

void applyStandardButtons(QWidget& window, WindowStyle::StandardButtons buttons)
{
    switch (buttons) {
    case WindowStyle::StandardButtons::kept:
        return;
    case WindowStyle::StandardButtons::hidden:
        setStandardButtonsHidden(window, true);
        return;
    case WindowStyle::StandardButtons::enforcedHidden:
        enforceStandardButtonsHidden(window);
        return;
    }
}

}

WindowStyle welcomeStyle(bool translucent)
{
    return { .level = WindowStyle::Level::normal, .joinsAllSpaces = true, .clearBackground = translucent, .movableByBackground = true };
}

WindowStyle editorStyle()
{
    return { .level = WindowStyle::Level::normal, .joinsAllSpaces = false, .clearBackground = false, .resizable = true,
        .standardButtons = WindowStyle::StandardButtons::kept };
}

WindowStyle floatingToolbarStyle()
{
    return { .level = WindowStyle::Level::floating, .isPanel = true, .standardButtons = WindowStyle::StandardButtons::kept };
}

WindowStyle titledFloatingToolbarStyle()
{
    return { .level = WindowStyle::Level::floating, .isPanel = true, .standardButtons = WindowStyle::StandardButtons::enforcedHidden };
}

WindowStyle recordingOverlayStyle()
{
    return { .level = WindowStyle::Level::mainMenu, .isPanel = true, .fixedSize = recordingOverlaySize.toSize() };
}

QRectF welcomeFrame(const QRectF& visibleFrame)
{
    return { centredOrigin(visibleFrame, welcomeSize), welcomeSize };
}

QRectF editorFrame(const QRectF& visibleFrame, QSizeF currentSize, std::optional<QPointF> origin)
{
    const bool hasSize = std::isfinite(currentSize.width()) && std::isfinite(currentSize.height()) && currentSize.width() > 0
        && currentSize.height() > 0;
    const QSizeF size = hasSize ? currentSize : editorDefaultSize;
    if (origin && isFinite(*origin))
        return { *origin, size };
    return { centredOrigin(visibleFrame, size), size };
}

QRectF recordingOverlayFrame(QPointF origin, QPointF currentOrigin)
{
    return { isFinite(origin) ? origin : currentOrigin, recordingOverlaySize };
}

QRectF floatingToolbarFrame(const QRectF& screenFrame, const QRectF& visibleFrame, QSizeF toolbarSize)
{
    const DisplayScreen screen { std::nullopt, mirrored(screenFrame), mirrored(visibleFrame) };
    return mirrored(HomeToolbarPlacement::toolbarFrame(screen, nonNegative(toolbarSize.width()), nonNegative(toolbarSize.height())));
}

QScreen* windowScreen(const QWidget& window)
{
    return QGuiApplication::screenAt(window.frameGeometry().center());
}

QRectF visibleFrame(const QWidget& window)
{
    const QScreen* screen = windowScreen(window);
    if (!screen)
        screen = mainScreen();
    return screen ? QRectF(screen->availableGeometry()) : QRectF();
}

QRectF homeToolbarFrame(const QWidget& window, QSizeF toolbarSize)
{
    std::vector<DisplayScreen> screens;
    for (const QScreen* screen : QGuiApplication::screens())
        screens.push_back(*displayScreen(screen));
    const auto fallback = HomeToolbarDisplayResolver::fallbackScreen(displayScreen(QGuiApplication::primaryScreen()), screens);
    const auto chosen = HomeToolbarDisplayResolver::screen(displayScreen(windowScreen(window)),
        displayScreen(QGuiApplication::screenAt(QCursor::pos())), fallback);
    const DisplayScreen screen = chosen.value_or(DisplayScreen {});
    return floatingToolbarFrame(mirrored(screen.frame), mirrored(screen.visibleFrame), toolbarSize);
}

void applyToolkitStyle(QWidget& window, const WindowStyle& style)
{
    if (style.fixedSize) {
        window.setMinimumSize(*style.fixedSize);
        window.setMaximumSize(*style.fixedSize);
    } else {
        window.setMinimumSize(0, 0);
        window.setMaximumSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);
    }
    window.setPalette(styledPalette(style));
    const bool wasVisible = window.isVisible();
    setClearBackground(window, style.clearBackground);
    // Both kinds fill their own plate: a clear window draws no background of its own.
    window.setAutoFillBackground(true);
    window.setAttribute(Qt::WA_ShowWithoutActivating, style.isPanel);
    const Qt::WindowFlags flags = styledFlags(window.windowFlags(), style);
    if (window.windowFlags() != flags)
        window.setWindowFlags(flags);
    if (wasVisible && !window.isVisible())
        window.show();
    // A press that no widget of the window takes reaches the window, and moves it.
    if (style.movableByBackground)
        WindowDragGesture::attach(window);
    else
        WindowDragGesture::detach(window);
    if (style.resizable)
        FramelessResizeGrips::install(window);
    else
        FramelessResizeGrips::remove(window);
    applyStandardButtons(window, style.standardButtons);
}

void shareReadOnly(QWidget& window)
{
    if (!isX11())
        return;
    WindowCaptureRegistration::track(window, static_cast<CaptureSurfaceSuppressionCoordinator::WindowID>(window.winId()));
    // The coordinator excludes only while a suppression is active; refreshed, it excludes this window
    // at once, and otherwise leaves it to be captured.
    CaptureSurfaceSuppressionCoordinator::shared()->refresh("window_configurator");
}

void excludeFromCaptures(QWidget& window)
{
    if (!isX11())
        return;
    const auto id = static_cast<CaptureSurfaceSuppressionCoordinator::WindowID>(window.winId());
    WindowCaptureRegistration::track(window, id);
    // Set before any refresh covers the window, so that the end of a suppression restores `none`.
    CaptureSurfaceSuppressionCoordinator::shared()->setSharingType(id, WindowSharingType::none);
}

void applyStyle(QWidget& window, const WindowStyle& style)
{
    applyToolkitStyle(window, style);
    if (isX11()) {
        if (auto* hints = X11WindowHints::application()) {
            const auto id = static_cast<X11WindowHints::WindowID>(window.winId());
            hints->setStaysOnTop(id, style.level != WindowStyle::Level::normal);
            hints->setOnAllDesktops(id, style.joinsAllSpaces);
        }
    }
    shareReadOnly(window);
}

void applyWelcome(QWidget& window, bool translucent)
{
    applyStyle(window, welcomeStyle(translucent));
    setFrame(window, welcomeFrame(visibleFrame(window)), false);
}

void applyEditor(QWidget& window, bool animated, std::optional<QPointF> origin)
{
    // The screen before the style: a new native window may not know its screen yet.
    const QRectF visible = visibleFrame(window);
    applyStyle(window, editorStyle());
    // A window the caller never sized has no size of its own yet, whatever the toolkit's default.
    const bool hasOwnSize = window.testAttribute(Qt::WA_Resized) || window.isVisible();
    setFrame(window, editorFrame(visible, hasOwnSize ? QSizeF(window.size()) : QSizeF(), origin), animated);
}

void applyFloatingToolbar(QWidget& window, QSizeF toolbarSize, bool animated)
{
    applyStyle(window, floatingToolbarStyle());
    setFrame(window, homeToolbarFrame(window, toolbarSize), animated);
}

void applyTitledFloatingToolbar(QWidget& window, QSizeF toolbarSize)
{
    applyStyle(window, titledFloatingToolbarStyle());
    setFrame(window, homeToolbarFrame(window, toolbarSize), false);
}

void applyRecordingOverlay(QWidget& window, QPointF origin)
{
    applyStyle(window, recordingOverlayStyle());
    setFrame(window, recordingOverlayFrame(origin, QPointF(window.pos())), false);
}

void setFrame(QWidget& window, const QRectF& frame, bool animated)
{
    if (auto* running = window.findChild<QPropertyAnimation*>(frameAnimationName, Qt::FindDirectChildrenOnly)) {
        running->stop();
        delete running;
    }
    if (!animated) {
        window.setGeometry(aligned(frame));
        return;
    }
    auto* animation = new QPropertyAnimation(&window, "geometry", &window);
    animation->setObjectName(frameAnimationName);
    animation->setDuration(static_cast<int>(std::lround(frameAnimationDuration * 1000)));
    animation->setEasingCurve(QEasingCurve::InOutQuad);
    animation->setEndValue(aligned(frame));
    animation->start(QAbstractAnimation::DeleteWhenStopped);
}

void setStandardButtonsHidden(QWidget& window, bool hidden)
{
    const auto* buttons = StandardWindowButtons::find(window);
    if (!buttons)
        return;
    for (const auto kind : StandardWindowButtons::kinds) {
        auto* button = buttons->button(kind);
        if (!button)
            continue;
        button->setVisible(!hidden);
        button->setAlpha(hidden ? 0 : 1);
        button->setEnabled(!hidden);
    }
}

void enforceStandardButtonsHidden(QWidget& window)
{
    setStandardButtonsHidden(window, true);
    QTimer::singleShot(0, &window, [target = QPointer<QWidget>(&window)] {
        if (target)
            setStandardButtonsHidden(*target, true);
    });
}

bool isUITestingValue(const char* environmentValue)
{
    return environmentValue && std::string_view(environmentValue) == "1";
}

bool isUITesting()
{
    static const bool value = isUITestingValue(std::getenv(uiTestingVariable));
    return value;
}

}
