#pragma once

#include "platform/capture/X11MonitorList.h"
#include "platform/geometry/Rect.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace kestrovane {

// One connected display in both coordinate spaces: "quartz" with its origin at the top left of the
// primary display and y down (X11 root coordinates shifted by the primary display's origin), "cocoa" with its origin at the primary display's
// bottom left and y up.
struct CursorReferenceDisplayCandidate {
    std::uint32_t displayID = 0;
    Rect cocoaFrame;
    Rect quartzFrame;
    double referenceHeight = 0;

    bool operator==(const CursorReferenceDisplayCandidate&) const = default;
};

// Which display recorded pointer coordinates belong to, and how rectangles move between the two
// display spaces. Everything but the listing is a pure function of the candidates given.
namespace CursorReferenceDisplayResolver {

// The displays of the X display (DISPLAY when the name is empty), in RandR's order.
std::vector<CursorReferenceDisplayCandidate> currentCandidates(const std::string& displayName = {});
// The same for a listing already read: both spaces start at the primary monitor's top-left corner (the
// first monitor's when none is marked primary), and Cocoa frames flip against its height.
std::vector<CursorReferenceDisplayCandidate> candidates(const std::vector<X11Monitor>&);

// The area two rectangles share; 0 when they only touch or do not meet.
double overlapArea(const Rect&, const Rect&);
// The first candidate with the identifier; none for an absent one.
std::optional<CursorReferenceDisplayCandidate> candidate(std::optional<std::uint32_t> displayID, const std::vector<CursorReferenceDisplayCandidate>&);
// The candidate whose `frame` shares the largest area with the rectangle (the earlier one on a tie);
// none when no candidate shares a positive area with it.
std::optional<CursorReferenceDisplayCandidate> bestMatchingCandidate(const Rect&, const std::vector<CursorReferenceDisplayCandidate>&,
    Rect CursorReferenceDisplayCandidate::*frame);

// A rectangle that overlaps no display flips against `fallbackPrimaryHeight`.
Rect cocoaRect(const Rect& quartzRect, const std::vector<CursorReferenceDisplayCandidate>&, double fallbackPrimaryHeight);
double referenceDisplayHeight(std::optional<std::uint32_t> displayID, const std::vector<CursorReferenceDisplayCandidate>&, double fallbackHeight);
std::optional<Rect> quartzFrame(std::optional<std::uint32_t> displayID, const std::vector<CursorReferenceDisplayCandidate>&);

}

}
