#pragma once

#include <QColor>
#include <QSize>

// The settings window's surfaces: its colours, resolved for the dark appearance, and its sizes.
namespace kestrovane::SettingsSurface {

inline constexpr int sidebarWidth = 200;
inline constexpr QSize minimumContentSize { 720, 520 };
inline constexpr QSize idealContentSize { 860, 580 };
inline constexpr QSize maximumShownContentSize { 820, 640 };

// The window background.
QColor base();
// The base 16 % of the way to black.
QColor sidebar();
QColor sidebarDivider();
// The label colour at 0.18 when selected, at 0.06 when hovered, clear otherwise.
QColor tabFill(bool isSelected, bool isHovering);
QColor tabText(bool isSelected);

// The fitting size within the shown range, each axis on its own.
QSize clampedSettingsContentSize(QSize fitting);

}
