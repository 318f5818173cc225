#include "app/ui/kit/DesignSystem/Components/DSFocusRingVisibility.h"

#include <QCoreApplication>
#include <QGuiApplication>
#include <QInputMethodQueryEvent>
#include <QKeyEvent>

#include <algorithm>
#include <array>

namespace kestrovane {

namespace {

// Tab arrives as Backtab when Shift is held, and keypad Enter as Enter.
constexpr std::array focusVisibilityKeys { Qt::Key_Return, Qt::Key_Enter, Qt::Key_Tab, Qt::Key_Backtab, Qt::Key_Space, Qt::Key_Left,
    Qt::Key_Right, Qt::Key_Down, Qt::Key_Up };

bool isTab(int key)
{
    return key == Qt::Key_Tab || key == Qt::Key_Backtab;
}

// Text input is whatever takes input-method text: line and text edits, spin boxes, editable combo boxes.
bool focusIsTextInput()
{
    QObject* focus = QGuiApplication::focusObject();
    if (!focus)
        return false;
    QInputMethodQueryEvent query(Qt::ImEnabled);
    QCoreApplication::sendEvent(focus, &query);
    return query.value(Qt::ImEnabled).toBool();
}

}

DSFocusRingVisibility::DSFocusRingVisibility()
    : m_monitor({ QEvent::KeyPress, QEvent::MouseButtonPress, QEvent::MouseButtonDblClick, QEvent::NonClientAreaMouseButtonPress,
                    QEvent::NonClientAreaMouseButtonDblClick, QEvent::Wheel },
          [this](QObject&, QEvent& event) {
              watch(event);
              return false;
          })
{
    m_monitor.install();
}

DSFocusRingVisibility::~DSFocusRingVisibility() = default;

DSFocusRingVisibility& DSFocusRingVisibility::shared()
{
    static DSFocusRingVisibility visibility;
    visibility.m_monitor.install();
    return visibility;
}

void DSFocusRingVisibility::watch(QEvent& event)
{
    if (event.type() == QEvent::KeyPress)
        handleKeyPress(static_cast<const QKeyEvent&>(event));
    else
        assign(false);
}

void DSFocusRingVisibility::handleKeyPress(const QKeyEvent& event)
{
    const int key = event.key();
    if (std::find(focusVisibilityKeys.begin(), focusVisibilityKeys.end(), key) == focusVisibilityKeys.end())
        return;
    if (!isTab(key) && focusIsTextInput())
        return;
    if (event.modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier))
        return;
    assign(true);
}

void DSFocusRingVisibility::assign(bool visible)
{
    // An event is seen once for each receiver it passes on its way up; only a change counts.
    if (m_isKeyboardFocusVisible == visible)
        return;
    m_isKeyboardFocusVisible = visible;
    m_changed.emit(visible);
}

}
