#pragma once

#include <optional>

namespace kestrovane {

// Where the export sheet's floating panel sits in its window and how tall its scroll area is. The gap
// above the panel follows the first height the panel's content measured (the anchor), so the panel
// does not jump when its content grows or shrinks later; the scroll area follows every measurement.
namespace ExportSheetGeometry {

inline constexpr double panelWidth = 540;
// The content height assumed for the gap before anything was measured.
inline constexpr double referencePanelHeight = 500;
inline constexpr double minimumGap = 40;
inline constexpr double minimumRoom = 200;
inline constexpr double minimumMaxHeight = 200;
inline constexpr double bottomMargin = 24;
inline constexpr double gapShare = 0.42;

// The gap above the panel in a window `availableHeight` high: (H - min(room, reference)) x 0.42, at
// least 40, where room = H - 40 - 24 (at least 200) and the reference is the anchor once there is one,
// else 500. A height that is no number or negative counts as 0.
double panelTopInset(double availableHeight, double anchorPanelHeight);
// The tallest the scroll area may be below that gap: H - gap - 24, at least 200.
double panelMaxHeight(double availableHeight, double topInset);
// The scroll area's height: the measured content height up to the limit; none (the content's own
// height) before a positive measurement.
std::optional<double> resolvedPanelHeight(double maxHeight, double measuredPanelHeight);

}

// The heights the panel's content reported: the latest, and the first positive one, which anchors the
// panel's place for the sheet's lifetime. A report that is no number is ignored.
struct ExportPanelMeasurement {
    double measuredPanelHeight = 0;
    double anchorPanelHeight = 0;

    void note(double height);

    bool operator==(const ExportPanelMeasurement&) const = default;
};

}
