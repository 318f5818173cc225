#pragma once

#include "app/ui/editor/keys/TimelineKeyChord.h"

#include <optional>

class QWidget;

namespace kestrovane {

// The timeline's keys, shared with the editor's own shortcuts.
namespace TimelineKeyMap {

enum class ZoomCommand { fitSelection, zoomOut, zoomIn };

// Command-0, Command-minus and Command-= without Control or Option; Shift does not matter.
std::optional<ZoomCommand> zoomCommand(const TimelineKeyChord&);
// Delete or Forward Delete without Control, Option or Command; Shift does not matter.
bool isDeleteChord(const TimelineKeyChord&);
// Whether typing goes to a text field of the window: its focus widget is a line edit, a spin box, an
// editable combo box, or a text edit that is not read-only.
bool isTextInputActive(const QWidget* window);

}

}
