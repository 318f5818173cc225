#pragma once

#include "app/ui/kit/Utilities/ViewEnvironment.h"

namespace kestrovane {

class EditorPendingInputCommit;

// Where the widgets of an editor find its channel for typed text not yet committed; absent outside an
// editor.
inline constexpr ViewEnvironmentKey<EditorPendingInputCommit> editorPendingInputCommit { "editorPendingInputCommit" };

}
