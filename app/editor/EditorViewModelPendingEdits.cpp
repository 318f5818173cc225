#include "app/editor/EditorViewModel.h"

namespace kestrovane {

// The kinds of pending edit register as their editing arrives; until one does, undo, save, export and
// close find nothing to commit first.
void EditorViewModel::configurePendingEditRegistry() { }

}
