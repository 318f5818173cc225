#pragma once

#include "app/ui/kit/DesignSystem/DSColors.h"

#include <QString>

#include <string>

class QLabel;
class QWidget;

namespace kestrovane {

class DSButton;

// The look shared by the rows of the settings panes.
namespace SettingsPaneStyle {

// A row's title: the localized key in the body font and the label colour, as plain text.
QLabel* rowTitle(const std::string& key);
// A value beside a row's title: the body font in the secondary label colour.
void valueText(QLabel&);
// Text in a system colour resolved for the dark appearance.
void useColor(QWidget&, DS::Colors::System);
// The small text button of a row ("Change…", "Open Settings"): compact, its title in the control-label
// font and the given colour, never stretched.
DSButton* textButton(const QString& title, DS::Colors::System tint = DS::Colors::System::label);
// A field of a row between 220 and 360 points wide, pushed to the trailing edge.
QWidget* flexibleField(QWidget* field);
// A widget that takes the width left, then one at its ideal size, centred on each other.
QWidget* fillingRow(QWidget* filling, QWidget* trailing, int spacing);
// Widgets side by side at the trailing edge of the row, centred on each other.
QWidget* trailingRow(std::initializer_list<QWidget*>, int spacing);

inline constexpr int minimumFieldWidth = 220;
inline constexpr int maximumFieldWidth = 360;
// Between the groups of a pane.
inline constexpr int groupSpacing = 32;

}

}
