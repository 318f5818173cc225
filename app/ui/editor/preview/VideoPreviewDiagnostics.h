#pragma once

#include <string>

namespace kestrovane {

class EditorViewModel;

namespace VideoPreviewDiagnostics {

// "scrubbing" while the user drags the playhead, else "playing", else "editing" during a live preview
// edit, else "idle".
std::string playbackModeName(const EditorViewModel&);

}

}
