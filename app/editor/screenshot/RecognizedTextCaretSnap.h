#pragma once

namespace kestrovane {

// How far the search for the line under a point reaches when no line is hit directly: not at all, to
// a line close by, or to whichever line is nearest.
enum class RecognizedTextCaretSnap { none, nearby, nearest };

}
