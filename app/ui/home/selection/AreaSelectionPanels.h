#pragma once

#include <QPoint>

#include <functional>
#include <vector>

namespace kestrovane {

class OverlayPanel;

// What an area selection does with its panels as the pointer goes from screen to screen. Positions
// are in the toolkit's global space. Main thread only.
namespace AreaSelectionPanels {

// The first panel whose frame holds the mouse, else the one covering the main screen, else the
// first; none without panels.
OverlayPanel* panelUnderMouse(const std::vector<OverlayPanel*>&, const QPoint& mouse);
// The arrow cursor again: every cursor the application set over its own goes.
void showArrowCursor();
// Puts the arrow cursor back (through setArrowCursor), then lets every panel's content show its own
// cursor again.
void applyCursor(const std::vector<OverlayPanel*>&, const std::function<void()>& setArrowCursor);
// Sends a synthetic pointer move, at once, to the panel under the mouse (else the active window) when
// its frame holds the mouse, so that its cursor shows before the pointer moves.
void sendSyntheticMouseMoveForCursorRefresh(const std::vector<OverlayPanel*>&, const QPoint& mouse);

}

}
