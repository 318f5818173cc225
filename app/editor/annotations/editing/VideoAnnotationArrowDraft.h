#pragma once

#include "app/model/annotations/Annotation.h"
#include "app/model/annotations/VideoAnnotationTiming.h"

namespace kestrovane {

// A ready-made arrow pointing at a recorded click, timed around the click; inserted nowhere by itself.
struct VideoAnnotationArrowDraft {
    Annotation arrow;
    VideoAnnotationTiming::DisplayRange displayRange;

    bool operator==(const VideoAnnotationArrowDraft&) const = default;
};

}
