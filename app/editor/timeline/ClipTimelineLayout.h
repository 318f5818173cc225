#pragma once

#include "app/model/timeline/Clip.h"

#include <cstddef>
#include <optional>
#include <utility>
#include <vector>

namespace kestrovane {

struct Project;

// Where the clips lie on the editor's timeline. Timeline times here are composition times: the clips
// laid end to end at their source lengths, with no speed applied (speed only shortens a clip in display
// time). The editor model calls these after every clip edit and once the media's real duration is known.
namespace ClipTimelineLayout {

// How close a clip's edges must be for the real duration to be taken as the same, or a clip as untrimmed.
inline constexpr double durationTolerance = 0.05;

// The first clip starts at 0 and each further clip at the previous one's end; each clip is as long as
// its source stretch. Nothing else of a clip changes, the order is kept and a negative source length is
// left as it is.
// The composition plays every clip at its source rate: the sum of the clips' source lengths.
double compositionLength(const std::vector<Clip>&);
// The timeline plays every clip at its speed: the sum of the clips' display lengths.
double timelineDuration(const std::vector<Clip>&);

void normalizeTimelinePositions(std::vector<Clip>&);
void normalizeTimelinePositions(Project&);

// The position of the first clip with startTime <= time < endTime, so a time on a boundary belongs to
// the later clip. The timeline's end belongs to no clip unless `includingFinalEnd`, which admits exactly
// the last clip's endTime. A negative time, a time in a gap or not a number gives none.
std::optional<std::size_t> clipIndexAtTimelineTime(const std::vector<Clip>&, double time, bool includingFinalEnd);

// The clips fitted to the real duration of the source media, and whether anything differs from the
// input. A lone untrimmed clip adopts the real duration (up to a bounded lengthening); otherwise ends past
// the duration are cut back to it, clips left empty are removed, and when none remain one clip covering
// the whole media replaces them. Timeline positions are not recomputed, except for that replacement
// clip: lay the result out afterwards. An absent, non-finite or non-positive duration changes nothing.
std::pair<std::vector<Clip>, bool> reconciledClips(const std::vector<Clip>&, std::optional<double> actualDuration);

}

}
