#pragma once

namespace kestrovane {

class EditorViewModel;

// Turns split mode on or off, as the playback bar's split button and the S key do. Turning it on
// first ends any annotation edit in progress; turning it off touches no annotation.
void toggleSplitMode(EditorViewModel&);

}
