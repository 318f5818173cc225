#include "app/shell/windows/QtWindowSystem.h"

#include "app/shell/windows/X11ActiveWindowWatcher.h"
#include "app/shell/windows/X11WidgetLevel.h"
#include "app/shell/windows/X11WindowStack.h"
#include "app/state/windows/AppWindow.h"
#include "platform/capture/WindowListEntry.h"
#include "platform/capture/X11ExtensionLock.h"
#include "platform/capture/X11ShareableContent.h"

#include <QApplication>
#include <QCursor>
#include <QDialog>
#include <QEvent>
#include <QScreen>
#include <QWindow>

#include <nlohmann/json.hpp>

#include <X11/Xlib.h>
#include <X11/extensions/Xrandr.h>

#include <algorithm>
#include <cmath>
#include <limits>

#include <unistd.h>

namespace kestrovane {

namespace {

QRect qtRect(const Rect& rect)
{
    return QRect(static_cast<int>(std::lround(rect.x)), static_cast<int>(std::lround(rect.y)), static_cast<int>(std::lround(rect.width)),
        static_cast<int>(std::lround(rect.height)));
}

Rect rect(const QRect& rect)
{
    return { static_cast<double>(rect.x()), static_cast<double>(rect.y()), static_cast<double>(rect.width()), static_cast<double>(rect.height()) };
}

// The RandR output of that name on the application's X display; none elsewhere or without one.
std::optional<std::uint32_t> randrOutputID(const QString& name)
{
    auto* x11 = qApp ? qApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    Display* display = x11 ? x11->display() : nullptr;
    if (!display || name.isEmpty())
        return std::nullopt;
    const X11ExtensionLock held;
    int eventBase = 0;
    int errorBase = 0;
    if (!XRRQueryExtension(display, &eventBase, &errorBase))
        return std::nullopt;
    XRRScreenResources* resources = XRRGetScreenResourcesCurrent(display, DefaultRootWindow(display));
    if (!resources)
        return std::nullopt;
    std::optional<std::uint32_t> found;
    const QByteArray wanted = name.toLocal8Bit();
    for (int index = 0; index < resources->noutput && !found; ++index) {
        XRROutputInfo* info = XRRGetOutputInfo(display, resources, resources->outputs[index]);
        if (!info)
            continue;
        if (QByteArray(info->name, info->nameLen) == wanted)
            found = static_cast<std::uint32_t>(resources->outputs[index]);
        XRRFreeOutputInfo(info);
    }
    XRRFreeScreenResources(resources);
    if (found)
        return found;
    // A monitor the server defines over its outputs is named by itself: its first output stands for it.
    int count = 0;
    XRRMonitorInfo* monitors = XRRGetMonitors(display, DefaultRootWindow(display), True, &count);
    for (int index = 0; monitors && index < count && !found; ++index) {
        char* monitorName = XGetAtomName(display, monitors[index].name);
        if (monitorName && QByteArray(monitorName) == wanted && monitors[index].noutput > 0)
            found = static_cast<std::uint32_t>(monitors[index].outputs[0]);
        if (monitorName)
            XFree(monitorName);
    }
    if (monitors)
        XRRFreeMonitors(monitors);
    return found;
}

}

class QtWindowSystem::Window final : public AppWindow {
public:
    Window(QWidget& widget, const QtWindowSystem& system)
        : m_widget(&widget)
        , m_system(&system)
    {
    }

    std::string identifier() const override { return m_widget ? m_widget->objectName().toStdString() : std::string(); }
    bool isVisible() const override { return m_widget && m_widget->isVisible(); }
    bool isMiniaturized() const override { return m_widget && (m_widget->windowState() & Qt::WindowMinimized); }
    void close() override
    {
        if (m_widget)
            m_widget->close();
    }
    void deminiaturize() override
    {
        if (m_widget && m_widget->isMinimized())
            m_widget->showNormal();
    }
    void orderFrontRegardless() override
    {
        if (!m_widget)
            return;
        m_widget->show();
        m_widget->raise();
        if (m_system)
            m_system->noteRaised(m_widget);
    }
    void makeKey() override
    {
        if (m_widget)
            m_widget->activateWindow();
    }
    void orderOut() override
    {
        if (m_widget)
            m_widget->hide();
    }
    void orderBack() override
    {
        if (!m_widget)
            return;
        m_widget->show();
        m_widget->lower();
    }
    void setAlphaValue(double alpha) override
    {
        if (m_widget)
            m_widget->setWindowOpacity(alpha);
    }
    // A window with a parent widget, or whose native window has the anchor's as transient parent.
    bool isChildOf(const AppWindow& anchor) const override
    {
        const QWidget* parent = QtWindowSystem::widget(anchor);
        if (!m_widget || !parent || m_widget == parent)
            return false;
        if (m_widget->parentWidget() && m_widget->parentWidget()->window() == parent)
            return true;
        const QWindow* handle = m_widget->windowHandle();
        return handle && handle->transientParent() && handle->transientParent() == parent->windowHandle();
    }
    // A window-modal dialog shown over this window, as QMessageBox::open() makes one.
    bool hasAttachedSheet() const override
    {
        if (!m_widget)
            return false;
        const auto dialogs = m_widget->findChildren<QDialog*>(Qt::FindDirectChildrenOnly);
        return std::any_of(dialogs.begin(), dialogs.end(),
            [](const QDialog* dialog) { return dialog->isVisible() && dialog->windowModality() == Qt::WindowModal; });
    }
    std::optional<DisplayScreen> screen() const override
    {
        if (!m_widget || !m_widget->screen())
            return std::nullopt;
        return QtWindowSystem::displayScreen(*m_widget->screen());
    }
    Rect frame() const override { return m_widget ? QtWindowSystem::flipped(rect(m_widget->frameGeometry())) : Rect {}; }
    void setFrame(const Rect& frame) override
    {
        if (!m_widget)
            return;
        // The frame includes what the window manager adds around the widget.
        const QRect target = qtRect(QtWindowSystem::flipped(frame));
        const QRect current = m_widget->frameGeometry();
        const QRect inner = m_widget->geometry();
        m_widget->setGeometry(target.adjusted(inner.left() - current.left(), inner.top() - current.top(), inner.right() - current.right(),
            inner.bottom() - current.bottom()));
    }

    QWidget* widget() const { return m_widget; }

private:
    QPointer<QWidget> m_widget;
    QPointer<const QtWindowSystem> m_system;
};

QWidget* QtWindowSystem::widget(const AppWindow& window)
{
    const auto* ours = dynamic_cast<const Window*>(&window);
    return ours ? ours->widget() : nullptr;
}

QtWindowSystem::QtWindowSystem()
{
    qApp->installEventFilter(this);
    watchActivation();
}

void QtWindowSystem::watchActivation()
{
    m_wasApplicationActive = QGuiApplication::applicationState() == Qt::ApplicationActive;
    QObject::connect(qApp, &QGuiApplication::applicationStateChanged, this, [this](Qt::ApplicationState state) {
        const bool active = state == Qt::ApplicationActive;
        const bool resigned = m_wasApplicationActive && !active;
        m_wasApplicationActive = active;
        if (resigned)
            announceApplicationDidResignActive();
    });
    auto* x11 = qApp->nativeInterface<QNativeInterface::QX11Application>();
    Display* display = x11 ? x11->display() : nullptr;
    if (!display)
        return;
    m_activeWindowWatcher = std::make_unique<X11ActiveWindowWatcher>(DisplayString(display), static_cast<std::int32_t>(::getpid()),
        X11ActiveWindowWatcher::Callbacks { .otherApplicationActivated = [this] { announceOtherApplicationDidActivate(); },
            .activated = [this](std::optional<std::int32_t> pid) { announceApplicationDidActivate(pid); },
            .stackingChanged = [this] { announceStackingDidChange(); } });
}

// Work still queued when the application object has gone may hold the window system last.
QtWindowSystem::~QtWindowSystem()
{
    if (QCoreApplication* application = QCoreApplication::instance())
        application->removeEventFilter(this);
}

std::shared_ptr<AppWindow> QtWindowSystem::window(QWidget& widget) const
{
    auto& entry = m_windows[&widget];
    if (!entry) {
        entry = std::make_shared<Window>(widget, *this);
        QObject::connect(&widget, &QObject::destroyed, this, [this, key = &widget] {
            m_windows.erase(key);
            std::erase(m_raised, key);
        });
    }
    return entry;
}

bool QtWindowSystem::isApplicationWindow(const QWidget& widget) const
{
    const auto type = widget.windowType();
    return widget.isWindow() && type != Qt::Popup && type != Qt::ToolTip && type != Qt::Desktop
        && !m_closed.contains(&widget);
}

std::vector<std::shared_ptr<AppWindow>> QtWindowSystem::windows() const
{
    // Qt keeps its native windows newest first; a widget not shown yet has none and comes last.
    const auto native = QGuiApplication::allWindows();
    auto creationRank = [&](const QWidget* widget) {
        const auto handle = widget->windowHandle();
        const auto index = handle ? native.indexOf(handle) : -1;
        return index < 0 ? native.size() : native.size() - 1 - index;
    };
    auto widgets = QApplication::topLevelWidgets();
    widgets.removeIf([&](const QWidget* widget) { return !isApplicationWindow(*widget); });
    std::stable_sort(widgets.begin(), widgets.end(), [&](const QWidget* left, const QWidget* right) { return creationRank(left) < creationRank(right); });
    std::vector<std::shared_ptr<AppWindow>> result;
    for (auto* widget : widgets)
        result.push_back(window(*widget));
    return result;
}

std::vector<std::shared_ptr<AppWindow>> QtWindowSystem::windowsFrontToBack() const
{
    auto all = windows();
    const auto rank = [&](const std::shared_ptr<AppWindow>& window) {
        const auto found = std::find(m_raised.begin(), m_raised.end(), widget(*window));
        return found == m_raised.end() ? m_raised.size() : static_cast<std::size_t>(found - m_raised.begin());
    };
    std::stable_sort(all.begin(), all.end(), [&](const auto& left, const auto& right) { return rank(left) < rank(right); });
    return all;
}

void QtWindowSystem::noteRaised(const QWidget* widget) const
{
    std::erase(m_raised, widget);
    m_raised.insert(m_raised.begin(), widget);
}

std::shared_ptr<AppWindow> QtWindowSystem::keyWindow() const
{
    auto* focused = QGuiApplication::focusWindow();
    if (!focused)
        return nullptr;
    for (auto* widget : QApplication::topLevelWidgets()) {
        if (widget->windowHandle() == focused && isApplicationWindow(*widget))
            return window(*widget);
    }
    return nullptr;
}

bool QtWindowSystem::hasApplicationModalWindow() const
{
    const QWidget* modal = QApplication::activeModalWidget();
    return modal && modal->windowModality() == Qt::ApplicationModal;
}

std::optional<DisplayScreen> QtWindowSystem::mouseScreen() const
{
    const QScreen* screen = QGuiApplication::screenAt(QCursor::pos());
    if (!screen)
        return std::nullopt;
    return displayScreen(*screen);
}

std::optional<Point> QtWindowSystem::mouseLocation() const
{
    if (!QGuiApplication::primaryScreen())
        return std::nullopt;
    const QPoint position = QCursor::pos();
    const Rect flippedPoint = flipped({ static_cast<double>(position.x()), static_cast<double>(position.y()), 0, 0 });
    return Point { flippedPoint.x, flippedPoint.y };
}

std::optional<std::int32_t> QtWindowSystem::frontmostApplicationPid() const
{
    if (QGuiApplication::platformName() != QLatin1String("xcb"))
        return std::nullopt;
    const auto owner = X11ShareableContent::activeWindowOwner();
    if (!owner || *owner <= 0 || *owner > std::numeric_limits<std::int32_t>::max())
        return std::nullopt;
    return static_cast<std::int32_t>(*owner);
}

std::vector<nlohmann::json> QtWindowSystem::onScreenWindowList() const
{
    if (QGuiApplication::platformName() != QLatin1String("xcb"))
        return {};
    const QScreen* primary = QGuiApplication::primaryScreen();
    return WindowListEntry::onScreenWindows(primary ? primary->devicePixelRatio() : 1);
}

bool QtWindowSystem::isWindowCovered(const AppWindow& window) const
{
    const QWidget* shown = widget(window);
    if (QGuiApplication::platformName() != QLatin1String("xcb") || !shown || !shown->isVisible())
        return false;
    const auto number = static_cast<std::uint32_t>(shown->winId());
    return isCoveredIn(onScreenWindowList(), number, static_cast<std::int32_t>(::getpid()));
}

bool QtWindowSystem::isCoveredIn(const std::vector<nlohmann::json>& frontToBack, std::uint32_t number, std::int32_t ownPid)
{
    std::vector<WindowListEntry> above;
    for (const auto& json : frontToBack) {
        auto entry = WindowListEntry::read(json);
        if (entry.number != number) {
            above.push_back(std::move(entry));
            continue;
        }
        if (!entry.bounds)
            return false;
        return std::any_of(above.begin(), above.end(), [&](const WindowListEntry& other) {
            if (other.ownerProcessID == ownPid || other.alpha == 0.0 || !other.bounds)
                return false;
            const Rect shared = other.bounds->intersection(*entry.bounds);
            return shared.width > 0 && shared.height > 0;
        });
    }
    return false;
}

bool QtWindowSystem::isApplicationActive() const
{
    // A window manager that names the active window has the last word: without one the toolkit
    // keeps the focus it gave itself whatever else is shown.
    if (m_activeWindowWatcher) {
        if (const auto ours = m_activeWindowWatcher->isActiveWindowOurs())
            return *ours;
    }
    return QGuiApplication::applicationState() == Qt::ApplicationActive;
}

void QtWindowSystem::setWindowLevel(X11WindowStack& stack, QWidget& widget, int level)
{
    X11WidgetLevel::set(stack, widget, level);
}

Rect QtWindowSystem::flipped(const Rect& frame)
{
    const QScreen* primary = QGuiApplication::primaryScreen();
    const double height = primary ? primary->geometry().height() : 0;
    const Rect standard = frame.standardized();
    return { standard.x, height - standard.y - standard.height, standard.width, standard.height };
}

DisplayScreen QtWindowSystem::displayScreen(const QScreen& screen)
{
    return { randrOutputID(screen.name()), flipped(rect(screen.geometry())), flipped(rect(screen.availableGeometry())), screen.devicePixelRatio() };
}

std::vector<DisplayScreen> QtWindowSystem::screens() const
{
    std::vector<DisplayScreen> list;
    for (const QScreen* screen : QGuiApplication::screens())
        list.push_back(displayScreen(*screen));
    return list;
}

std::optional<DisplayScreen> QtWindowSystem::mainScreen() const
{
    const QScreen* primary = QGuiApplication::primaryScreen();
    if (!primary)
        return std::nullopt;
    return displayScreen(*primary);
}

bool QtWindowSystem::eventFilter(QObject* object, QEvent* event)
{
    const auto type = event->type();
    if (type != QEvent::Close && type != QEvent::Hide && type != QEvent::Show && type != QEvent::WindowActivate)
        return false;
    auto* widget = qobject_cast<QWidget*>(object);
    if (!widget || !widget->isWindow())
        return false;
    if (type == QEvent::WindowActivate || type == QEvent::Show) {
        if (type == QEvent::Show)
            m_closed.erase(widget);
        // Its window forgets the widget when it goes, so the order never names a destroyed one.
        if (isApplicationWindow(*widget)) {
            window(*widget);
            noteRaised(widget);
        }
        return false;
    }
    if (type == QEvent::Close) {
        // The filter sees the close before the widget may refuse it; only a hide that follows in the
        // same turn makes it a closed window.
        if (m_closing.insert(widget).second)
            QObject::connect(widget, &QObject::destroyed, this, [this, widget] { forget(widget); });
        QMetaObject::invokeMethod(this, [this, widget] { m_closing.erase(widget); }, Qt::QueuedConnection);
    } else if (m_closing.erase(widget)) {
        m_closed.insert(widget);
    }
    return false;
}

void QtWindowSystem::forget(const QWidget* widget)
{
    m_closing.erase(widget);
    m_closed.erase(widget);
}

}
