#pragma once

namespace kestrovane {

// What a press on a zoom span does: drag the whole span, its left edge or its right edge.
enum class ZoomTrackDragKind { move, resizeStart, resizeEnd };

}
