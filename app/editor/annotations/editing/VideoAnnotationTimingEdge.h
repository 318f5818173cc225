#pragma once

namespace kestrovane {

// The edge of the selection's timing that is set to the playhead.
enum class VideoAnnotationTimingEdge { start, end };

}
