#pragma once

#include "app/capture/selection/WindowUnderCursor.h"
#include "platform/signal/Signal.h"

#include <optional>

namespace kestrovane {

// The window picker's observable state: the window now under the pointer. The window selection
// session writes it from its pointer tracking; the picker overlay draws its highlight from it. Main
// thread only.
class WindowHoverState {
public:
    const std::optional<WindowUnderCursor>& hoveredWindow() const { return m_hoveredWindow; }
    // Every change is published, after it took effect; setting the same window again is no change.
    void setHoveredWindow(std::optional<WindowUnderCursor>);
    const Signal<>& hoveredWindowChanged() const { return m_hoveredWindowChanged; }

private:
    std::optional<WindowUnderCursor> m_hoveredWindow;
    Signal<> m_hoveredWindowChanged;
};

}
