#pragma once

#include "app/model/timeline/Clip.h"

#include <vector>

namespace kestrovane {

// Conversions among the three time bases of an edited video: source time (the recording), composition
// time (clips end to end, before speed) and display time (after each clip's speed). Clips are taken in
// list order and are assumed laid end to end with non-overlapping source ranges; nothing is checked.
// A display time becomes a source time through displayToComposition and then compositionToSource.
namespace TimeMapping {

// A source time in a stretch cut out between clips maps to where the next kept clip begins; one past
// every clip to the total display length. At a boundary shared by two clips the earlier clip wins.
double sourceToDisplay(double sourceTime, const std::vector<Clip>& clips);
// The same walk over the composition ranges.
double compositionToDisplay(double compositionTime, const std::vector<Clip>& clips);
// Negative and NaN display times count as 0; past the last clip gives that clip's end.
double displayToComposition(double displayTime, const std::vector<Clip>& clips);
// At a boundary shared by two clips the later clip wins; times outside every clip pass through.
double compositionToSource(double compositionTime, const std::vector<Clip>& clips);

}

}
