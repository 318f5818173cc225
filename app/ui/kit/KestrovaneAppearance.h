#pragma once

#include <QPalette>

class QWidget;

namespace kestrovane::KestrovaneAppearance {

// The dark appearance the application's floating windows keep whatever the desktop's colour scheme:
// light text on a dark plate. The window colour is slightly translucent, so the plate of a window with a
// clear background lets a compositing desktop show through a little.
QPalette forcedDark();

// The root view set up to be a window's content: the forced dark appearance on it and its children
// (under the colours it set itself), its own background filled. Returns the root.
QWidget* hostingView(QWidget* rootView);

}
