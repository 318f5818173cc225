#include "app/ui/kit/DesignSystem/Components/EditorToolbarKeyboardFocus.h"

#include "app/ui/kit/DesignSystem/Components/DSKeyboardFocusModifier.h"

#include <QKeyEvent>
#include <QWidget>

namespace kestrovane {

EditorToolbarKeyboardFocus::EditorToolbarKeyboardFocus(QWidget& control, double cornerRadius, Actions actions)
    : QObject(&control)
    , m_control(control)
    , m_actions(std::move(actions))
{
    std::function<void()> ringActivation;
    if (m_actions.spaceActivates)
        ringActivation = m_actions.onActivate;
    m_modifier = dsKeyboardFocus(control, cornerRadius, ringOpacity, ringLineWidth, ringActivation, m_actions.onFocusChange);
    // Installed after the ring's filter, so this one sees the keys first.
    control.installEventFilter(this);
}

bool EditorToolbarKeyboardFocus::eventFilter(QObject* watched, QEvent* event)
{
    if (watched != &m_control || event->type() != QEvent::KeyPress || m_actions.spaceActivates || !m_control.isEnabled())
        return false;
    const auto& key = static_cast<const QKeyEvent&>(*event);
    const std::function<void()>* action = nullptr;
    if (key.key() == Qt::Key_Return || key.key() == Qt::Key_Enter)
        action = &m_actions.onActivate;
    else if (key.key() == Qt::Key_Space)
        action = &m_actions.onSpace;
    if (!action)
        return false;
    // A key without its action is ignored before the control sees it (a button would press itself on
    // Space), so it travels on to the parents.
    if (!*action) {
        event->ignore();
        return true;
    }
    if (!key.isAutoRepeat())
        (*action)();
    return true;
}

EditorToolbarKeyboardFocus* editorToolbarKeyboardFocus(QWidget& control, double cornerRadius, EditorToolbarKeyboardFocus::Actions actions)
{
    return new EditorToolbarKeyboardFocus(control, cornerRadius, std::move(actions));
}

}
