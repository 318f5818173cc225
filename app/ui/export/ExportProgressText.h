#pragma once

#include "app/model/export/ExportSettings.h"

#include <optional>
#include <string>

namespace kestrovane {

// What the export progress card says and how far its bar is filled, from the run's values alone.
namespace ExportProgressText {

// The progress the card shows: a finite value held to 0...1, anything else 0.
double shownProgress(double progress);
// The phase of the run: a fallback-encoder retry first, then the image, GIF and video phases by the
// progress (a GIF finishes from 0.97, a video from 0.95).
std::string phaseCaption(ExportFormat, double progress, bool isRetryingWithFallbackEncoder);
// The whole percent done, truncated: 0.996 reads "99%".
std::string percentText(double progress);
// "About 2m 5s left" in minutes and seconds, never hours; none without an estimate or with one that
// is no duration.
std::optional<std::string> estimatedRemainingText(std::optional<double> seconds);
// The share of the track the fill covers on a bar that wide: the progress, but never less than a
// round dot as wide as the bar is high, and never more than the whole track.
double fillFraction(double progress, double barWidth);

// The bar's height, which is also its narrowest fill.
inline constexpr double barHeight = 8;

}

}
