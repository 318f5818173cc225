#pragma once

#include <cstdint>

class QScreen;

namespace kestrovane::OverlayScreens {

// The application's screen that shows the display (a RandR output); none for a display no screen
// shows now.
QScreen* screen(std::uint32_t displayID);

}
