#include "app/capture/selection/WindowHoverState.h"

namespace kestrovane {

void WindowHoverState::setHoveredWindow(std::optional<WindowUnderCursor> window)
{
    if (window == m_hoveredWindow)
        return;
    m_hoveredWindow = std::move(window);
    m_hoveredWindowChanged.emit();
}

}
