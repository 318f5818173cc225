#pragma once

#include "app/ui/editor/captions/InspectorCaptionAction.h"

#include <vector>

class QMenu;

namespace kestrovane {

// The items of a caption's options or context menu: one per action in list order, titled and named
// after it with its symbol, the destructive ones in the destructive look, the disabled ones shown but
// inert.
namespace InspectorCaptionActionItems {

void add(QMenu&, const std::vector<InspectorCaptionAction>&);

}

}
