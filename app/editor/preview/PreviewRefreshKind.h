#pragma once

namespace kestrovane {

// A live edit of the preview under way in the inspector or on the canvas: while any runs, the preview
// draws in its editing quality and keeps its display link running.
enum class PreviewRefreshKind {
    look,
    background,
    cursor,
};

}
