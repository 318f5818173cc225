#pragma once

#include "app/editor/annotations/lane/VideoAnnotationChipLayoutResult.h"
#include "app/editor/annotations/lane/VideoAnnotationRowFreeze.h"
#include "app/model/annotations/Annotation.h"
#include "app/model/timeline/Clip.h"

#include <vector>

namespace kestrovane {

// The annotation lane of the timeline: timed annotations grouped into chips on up to four rows, so that
// chips on one row do not overlap; chips that find no row are hidden and summarised by overflow groups.
namespace VideoAnnotationChipLayout {

inline constexpr int maximumRows = 4;
// Chips overlapping by less than this still share a row.
inline constexpr double rowFittingTolerance = 0.0005;

// Annotations without a timing or without a display range over the clips are left out.
VideoAnnotationChipLayoutResult layout(const std::vector<Annotation>&, const std::vector<Clip>& clips);

// The live layout with every chip put back on the row its annotations had when the freeze was taken.
// Chips made during the edit keep their live row, clamped to the frozen rows. Chips on one frozen row
// may overlap: rows are not re-checked.
VideoAnnotationChipLayoutResult layout(const VideoAnnotationChipLayoutResult& live, const VideoAnnotationRowFreeze&);

}

}
