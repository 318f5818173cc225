#pragma once

namespace kestrovane {

// How the annotation lane draws a chip: not selected, one member of a multi-member chip picked out on
// its own, or the chip as a whole.
enum class VideoAnnotationChipSelectionState {
    none,
    partial,
    selected,
};

}
