#pragma once

#include "app/ui/editor/keys/TimelineKeyChord.h"

#include <Qt>

#include <string>

class QKeyEvent;
class QWidget;

namespace kestrovane {

// A key press as the editor's shortcuts read it, taken once from the Qt event, so that what the
// shortcuts decide can be worked out (and tested) without a display.
struct EditorKeyEvent {
    // The key's position, the four modifiers and whether the press is a repeat.
    TimelineKeyChord chord;
    // The key's symbol in the keyboard layout, lower-cased, whatever the modifiers: "s" for S, Shift-S
    // and Ctrl-S alike; empty for a key without one.
    std::string characters;
    // Seconds on the editor's monotonic clock, the one its popovers record their closing on; the
    // window system's own key times run on another clock and are never mixed in.
    double timestamp = 0;
    // The top-level window the press was addressed to; none for a press no window received.
    const QWidget* window = nullptr;
    // The mouse buttons held when the key went down.
    Qt::MouseButtons mouseButtons;

    // The receiver is the widget the press was addressed to; the mouse buttons are the application's.
    // The press is handled as it arrives, so its time is the monotonic clock's now.
    static EditorKeyEvent of(const QKeyEvent&, const QWidget& receiver, double monotonicNow);
    // Qt names a letter's key by its capital whatever the modifiers, and other symbols by their code
    // point; keys without a symbol have none.
    static std::string charactersOfKey(int qtKey);

    // Whether typing goes to a text field of the window: its focus widget is a line edit, a spin box, an
    // editable combo box, or a text edit that is not read-only. Such a press is the field's, not a
    // shortcut's.
    static bool isTextInputActive(const QWidget* window);
    bool isTextInputActive() const { return isTextInputActive(window); }
};

}
