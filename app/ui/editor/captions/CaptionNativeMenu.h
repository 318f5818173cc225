#pragma once

#include "app/ui/editor/captions/InspectorCaptionAction.h"

#include <functional>
#include <vector>

class QMenu;
class QTextEdit;

namespace kestrovane {

// The caption text field's context menu: the field's standard text menu and, when there are caption
// actions, a separator and one plain item per action (no icon, no destructive look). An item's enabled
// state is its action's at the moment the menu is built; choosing it runs the action only while the
// caption still exists, since the menu may stay open across an edit that removes it.
namespace CaptionNativeMenu {

// The caller owns the menu.
QMenu* build(QTextEdit&, const std::vector<InspectorCaptionAction>&, std::function<bool()> captionExists);

}

}
