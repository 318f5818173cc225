#pragma once

#include "app/model/annotations/Annotation.h"

namespace kestrovane {

// The arrow shown faintly while the pointer rests on a click dot of the annotation lane.
struct VideoAnnotationClickPreview {
    // The click marker being previewed.
    int markerID = 0;
    // Display seconds the playhead returns to; kept across a chain of previews, so it is where the first began.
    double restoreTime = 0;
    Annotation arrow;

    bool operator==(const VideoAnnotationClickPreview&) const = default;
};

}
