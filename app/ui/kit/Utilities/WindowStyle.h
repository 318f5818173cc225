#pragma once

#include <QSize>

#include <optional>

namespace kestrovane {

// What one kind of window is on the desktop. Every window of ours is a frameless top-level: a window
// that would have a title bar draws its own header and its own standard buttons.
struct WindowStyle {
    // Above ordinary windows for every level but normal (the recording overlay's main-menu level above
    // the toolbars' floating one among our windows).
    enum class Level { normal = 0, floating = 3, mainMenu = 24 };
    enum class StandardButtons {
        // As they are.
        kept,
        hidden,
        // Hidden now and once more on the main loop's next turn.
        enforcedHidden,
    };

    Level level = Level::normal;
    // On every workspace.
    bool joinsAllSpaces = true;
    // Clear: the window has an alpha channel and paints its own plate in the forced dark window colour.
    // Otherwise opaque in the window background colour.
    bool clearBackground = true;
    // A press that none of its widgets takes moves the window.
    bool movableByBackground = false;
    // A floating panel: a tool window, shown without taking the keyboard from the active window.
    bool isPanel = false;
    // Its edges resize it.
    bool resizable = false;
    StandardButtons standardButtons = StandardButtons::hidden;
    // Its minimum and maximum size; none for no limits.
    std::optional<QSize> fixedSize;

    bool operator==(const WindowStyle&) const = default;
};

}
