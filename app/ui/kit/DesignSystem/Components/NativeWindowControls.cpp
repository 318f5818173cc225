#include "app/ui/kit/DesignSystem/Components/NativeWindowControls.h"

#include "app/ui/kit/Utilities/StandardWindowButtons.h"

#include <QEvent>
#include <QTimer>

#include <cmath>

namespace kestrovane {

namespace {

// A button's frame: its own size, else the size it asks for, else the desktop's usual one.
QSize buttonSize(const QWidget& button)
{
    if (button.width() > 0 && button.height() > 0)
        return button.size();
    const QSize hint = button.sizeHint();
    if (hint.width() > 0 && hint.height() > 0)
        return hint;
    return { 14, 16 };
}

bool movesThePlaceholder(QEvent::Type type)
{
    return type == QEvent::Move || type == QEvent::Resize || type == QEvent::LayoutRequest || type == QEvent::ParentChange;
}

bool changesTheWindow(QEvent::Type type)
{
    switch (type) {
    case QEvent::Move:
    case QEvent::Resize:
    case QEvent::ScreenChangeInternal:
    case QEvent::WindowActivate:
    case QEvent::WindowDeactivate:
    case QEvent::WindowStateChange:
    case QEvent::Show:
        return true;
    default:
        return false;
    }
}

}

NativeWindowControls::NativeWindowControls(QWidget* window, std::optional<QString> closeAccessibilityIdentifier, QWidget* parent)
    : QWidget(parent)
    , m_configuredWindow(window)
    , m_configuredExplicitly(window != nullptr)
    , m_closeAccessibilityIdentifier(std::move(closeAccessibilityIdentifier))
{
    setObjectName("nativeWindowControls");
    setFixedSize(placeholderSize);
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setAttribute(Qt::WA_NoSystemBackground);
    setFocusPolicy(Qt::NoFocus);
    watch();
    requestWindowButtonSync();
}

void NativeWindowControls::update(QWidget* window, std::optional<QString> closeAccessibilityIdentifier)
{
    m_configuredWindow = window;
    m_configuredExplicitly = window != nullptr;
    m_closeAccessibilityIdentifier = std::move(closeAccessibilityIdentifier);
    watch();
    requestWindowButtonSync();
}

QWidget* NativeWindowControls::windowToPlace() const
{
    if (m_configuredExplicitly && m_configuredWindow)
        return m_configuredWindow;
    // A widget without a parent is a window of its own, but not one the header was put in: a header
    // built before its window is no window until a native window holds it.
    QWidget* own = window();
    return own != this && own->windowHandle() ? own : nullptr;
}

void NativeWindowControls::watch()
{
    for (const auto& watched : m_watched) {
        if (watched)
            watched->removeEventFilter(this);
    }
    m_watched.clear();
    for (QWidget* holder = parentWidget(); holder; holder = holder->isWindow() ? nullptr : holder->parentWidget())
        m_watched.emplace_back(holder);
    QWidget* window = windowToPlace();
    if (window)
        m_watched.emplace_back(window);
    // Installing a filter again moves it to the front; it is never there twice.
    for (const auto& watched : m_watched)
        watched->installEventFilter(this);
    observeWindowIfNeeded(window);
}

void NativeWindowControls::observeWindowIfNeeded(QWidget* window)
{
    if (window == m_observedWindow)
        return;
    m_observedWindow = window;
    m_isFullScreenChromeActive = window && window->isFullScreen();
}

bool NativeWindowControls::event(QEvent* event)
{
    const auto type = event->type();
    if (type == QEvent::ParentChange)
        watch();
    if (type == QEvent::ParentChange || type == QEvent::Move || type == QEvent::Resize || type == QEvent::Show)
        requestWindowButtonSync();
    return QWidget::event(event);
}

bool NativeWindowControls::eventFilter(QObject* watched, QEvent* event)
{
    const auto type = event->type();
    const bool isWindow = watched == m_observedWindow;
    if (type == QEvent::ParentChange)
        watch();
    if (isWindow && type == QEvent::WindowStateChange)
        handleWindowStateChange();
    if ((isWindow && changesTheWindow(type)) || movesThePlaceholder(type))
        requestWindowButtonSync();
    return false;
}

// The desktop announces no transition into or out of full screen: the change starts when the state
// is reported.
void NativeWindowControls::handleWindowStateChange()
{
    if (m_observedWindow && m_observedWindow->isFullScreen())
        m_isFullScreenChromeActive = true;
    else if (m_isFullScreenChromeActive)
        m_isFullScreenChromeActive = false;
}

void NativeWindowControls::requestWindowButtonSync()
{
    // The window the placeholder sits in may have got its native window since it was last watched.
    if (windowToPlace() != m_observedWindow)
        watch();
    syncWindowButtons();
    const int generation = ++m_syncGeneration;
    scheduleDeferredWindowButtonSync(generation, deferredPasses);
}

void NativeWindowControls::scheduleDeferredWindowButtonSync(int generation, int remainingPasses)
{
    if (remainingPasses < 1)
        return;
    QTimer::singleShot(0, this, [this, generation, remainingPasses] {
        // A newer request has passes of its own.
        if (m_syncGeneration != generation)
            return;
        syncWindowButtons();
        scheduleDeferredWindowButtonSync(generation, remainingPasses - 1);
    });
}

void NativeWindowControls::syncWindowButtons()
{
    QWidget* window = windowToPlace();
    if (!window)
        return;
    ++m_syncCount;
    auto& buttons = StandardWindowButtons::of(*window);
    auto* close = buttons.button(StandardWindowButtons::Kind::close);
    if (close && m_closeAccessibilityIdentifier && !m_closeAccessibilityIdentifier->isEmpty())
        close->setObjectName(*m_closeAccessibilityIdentifier);
    for (const auto kind : StandardWindowButtons::kinds) {
        if (auto* button = buttons.button(kind)) {
            button->setVisible(true);
            button->setAlpha(1);
            button->setEnabled(true);
        }
    }
    // In full screen the buttons stay where they are.
    if (m_isFullScreenChromeActive || window->isFullScreen())
        return;
    const QPoint origin = window->isAncestorOf(this) ? mapTo(window, QPoint(0, 0)) : window->mapFromGlobal(mapToGlobal(QPoint(0, 0)));
    for (std::size_t index = 0; index < StandardWindowButtons::kinds.size(); ++index) {
        auto* button = buttons.button(StandardWindowButtons::kinds[index]);
        if (!button)
            continue;
        const QSize size = buttonSize(*button);
        const int y = origin.y() + static_cast<int>(std::lround((height() - size.height()) * 0.5));
        button->setGeometry(QRect(QPoint(origin.x() + buttonSpacing * static_cast<int>(index), y), size));
        button->raise();
    }
}

}
