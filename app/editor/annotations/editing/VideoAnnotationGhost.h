#pragma once

#include "app/model/annotations/Annotation.h"

namespace kestrovane {

// An annotation the canvas draws faintly although the playhead is outside its time.
struct VideoAnnotationGhost {
    Annotation annotation;
    // 0 to 1.
    double opacity = 0;

    bool operator==(const VideoAnnotationGhost&) const = default;
};

}
