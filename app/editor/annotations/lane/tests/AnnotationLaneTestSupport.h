#pragma once

#include "app/model/annotations/Annotation.h"
#include "app/model/tests/ModelTestSupport.h"

#include <vector>

namespace kestrovane {

// An annotation of the kind, shown over the source stretch [start, end].
inline Annotation laneAnnotation(double start, double end, Annotation::Kind kind = Annotation::Rectangle {})
{
    Annotation annotation;
    annotation.id = Uuid::random();
    annotation.kind = std::move(kind);
    annotation.videoTiming = testTiming(start, end);
    return annotation;
}

// One clip whose display time equals its source time, long enough for every lane test.
inline std::vector<Clip> identityClips()
{
    return { testClip(0, 1000) };
}

}
