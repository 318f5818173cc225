#pragma once

#include <QObject>

#include <functional>

class QWidget;

namespace kestrovane {

class DSKeyboardFocusModifier;

// Keyboard focus for a control of the editor's toolbars and timeline: the kit's focus ring (opacity
// 0.62, 1.5 points wide) at the given corner radius, Return running onActivate and Space running
// onSpace, each key handled only when its action exists, and every focus change reported. With
// spaceActivates, both keys activate instead.
class EditorToolbarKeyboardFocus final : public QObject {
public:
    struct Actions {
        std::function<void()> onActivate;
        std::function<void()> onSpace;
        std::function<void(bool)> onFocusChange;
        bool spaceActivates = false;
    };
    static constexpr double ringOpacity = 0.62;
    static constexpr double ringLineWidth = 1.5;

    EditorToolbarKeyboardFocus(QWidget& control, double cornerRadius, Actions);

    DSKeyboardFocusModifier& modifier() const { return *m_modifier; }
    bool eventFilter(QObject*, QEvent*) override;

private:
    QWidget& m_control;
    Actions m_actions;
    DSKeyboardFocusModifier* m_modifier;
};

// Attaches the focus to the control; returns it, owned by the control.
EditorToolbarKeyboardFocus* editorToolbarKeyboardFocus(QWidget& control, double cornerRadius, EditorToolbarKeyboardFocus::Actions);

}
