#pragma once

#include "app/editor/annotations/lane/VideoAnnotationChipKey.h"
#include "app/editor/annotations/lane/VideoAnnotationMotionFrame.h"
#include "app/model/annotations/Annotation.h"

#include <unordered_set>
#include <vector>

namespace kestrovane {

// The `auto` entrance: how each kind of timed annotation enters and leaves the picture. Every kind
// fades out over the last min(0.2 s, a quarter of its length); an annotation too short for its kind's
// entrance spends 60 % of its length entering.
namespace VideoAnnotationMotion {

// `local` is the time since the annotation's start, `remaining` the time left to its end, `duration`
// its length, all in seconds. `staggersText` delays a text so that it follows the strokes of its chip.
// Runs per annotation per frame: it allocates nothing.
VideoAnnotationMotionFrame autoFrame(const Annotation::Kind&, double local, double remaining, double duration, bool staggersText);

// The chip keys of the timed annotations drawn with strokes (arrows, shapes, lines, freehand).
std::unordered_set<VideoAnnotationChipKey> chipKeysContainingStrokes(const std::vector<Annotation>&);

// Arrows, rectangles, rounded rectangles, ellipses, lines and freehand strokes grow along their outline.
bool isStroked(const Annotation::Kind&);

}

}
