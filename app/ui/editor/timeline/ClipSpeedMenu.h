#pragma once

#include <functional>

class QMenu;
class QWidget;

namespace kestrovane {

// The "Speed" submenu of a clip's context menu: the preset speeds (and the clip's own when no preset is
// close to it), one checked, exclusive; choosing one calls setSpeed with its value.
namespace ClipSpeedMenu {

inline constexpr const char* identifier = "timelineClip_speedMenu";

QMenu* make(double selectedSpeed, std::function<void(double)> setSpeed, QWidget* parent);

}

}
