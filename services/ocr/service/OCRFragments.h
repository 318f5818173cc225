#pragma once

#include "platform/geometry/Rect.h"
#include "services/ocr/contract/OCRRecognizedFragmentPayload.h"
#include "services/ocr/service/CandidateFragment.h"

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace kestrovane {

// The text and box arithmetic of text recognition, in normalised image coordinates with the origin at
// the lower left: lines normalised for the "holds text" decision, and the recognizer's per-character
// boxes turned into one usable box per character. Characters reported with one shared box get
// slices of it by width weight; whitespace gets a box estimated from its boxed neighbours.
namespace OCRFragments {

inline constexpr double runTolerance = 0.0005;
inline constexpr double smallestTotalWeight = 0.0001;
inline constexpr double whitespaceWidthFactor = 0.35;
inline constexpr double smallestWhitespaceWidth = 0.001;

// The pieces between whitespace, joined by single spaces; empty when the text is only whitespace.
std::string normalizedLine(std::string_view text);
// Non-empty text of whitespace scalars only.
bool isWhitespace(std::string_view text);

// The width weight of a character by its first scalar: 1.0 for empty text, 1.15 for an ideograph or an
// emoji presented as one, 0.45 for the narrow characters, 1.35 for the wide ones, 0.85 for a decimal
// digit, 1.0 otherwise.
double widthWeight(std::string_view text);

std::vector<OCRRecognizedFragmentPayload> refinedRecognizedFragments(const std::vector<CandidateFragment>&);
// The end (exclusive) of the run of candidates from start that share the box, within the tolerance
// (inclusive) on min x, min y, width and height; whitespace or a candidate without a box ends a run.
// At least start + 1.
std::size_t repeatedBoundingBoxRunEnd(std::size_t start, const std::vector<CandidateFragment>&, const Rect& box);
// Slices of the box by the texts' weights, tiling it from left to right; the last ends on its right edge.
std::vector<Rect> splitBoundingBox(const Rect& box, const std::vector<std::string>& texts);
// The box of the whitespace at index from its nearest boxed neighbours on both sides; none without
// both. It spans the gap, is at least a share of the narrower neighbour wide, and stays inside the
// unit square.
std::optional<Rect> estimatedWhitespaceBoundingBox(std::ptrdiff_t index, const std::vector<CandidateFragment>&);

}

}
