#pragma once

#include "app/model/annotations/Annotation.h"
#include "app/model/timeline/Clip.h"

#include <vector>

namespace kestrovane {

// Brings the video timings of annotations written under the first timing rules up to the current ones,
// under which a timing is a stretch of source media shown wherever the clips show it. It drops timed
// annotations whose anchor clip is gone, collapses identical copies that were stored once per clip into
// the copies on the first of those clips, confines the rest to their anchor's media where other clips
// show the same media, and re-anchors everything. Untimed annotations pass through untouched.
namespace VideoAnnotationTimingMigration {

// The current revision of the timing rules; documents of older revisions go through `migrated`.
inline constexpr int currentRevision = 2;

std::vector<Annotation> migrated(const std::vector<Annotation>& annotations, const std::vector<Clip>& clips);

}

}
