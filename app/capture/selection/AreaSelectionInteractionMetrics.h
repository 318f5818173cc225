#pragma once

#include "app/capture/geometry/ScreenCoordinateHelpers.h"
#include "app/capture/selection/AreaSelectionHandle.h"
#include "app/capture/selection/AreaSelectionMode.h"
#include "platform/geometry/Rect.h"
#include "platform/geometry/Size.h"

#include <functional>
#include <optional>
#include <string_view>
#include <vector>

namespace kestrovane {

// The geometry that the area selection's input handling and its overlay share, so that a press is
// tested against exactly what is drawn. Points, bottom-left global coordinates (y up).
struct AreaSelectionInteractionMetrics {
    // The width of a title set in the action bar's confirm font (13 points, semibold), in points: the
    // toolkit's text measurement.
    using TitleWidthMeasure = std::function<double(std::string_view title)>;

    // Two corners make a selection only when they are further apart than this on either axis.
    static constexpr double selectionExistenceThreshold = 2;
    // Changes of at most this much are not written: pointer moves, a rectangle near the stored one, a
    // measured bar near the recorded size.
    static constexpr double changeTolerance = 0.5;
    // A stored selection is at least this wide and high, a dragged edge stops this far short of the
    // opposite one, and a released selection must be larger to be kept.
    static constexpr double minimumSelectionSide = 10;
    // The side of the square around a handle's point that a press hits.
    static constexpr double handleHitSize = 32;

    // The action bar sits this far under (or above) the selection...
    static constexpr double actionBarGap = 18;
    // ...and keeps this far inside the screen's edges.
    static constexpr double actionBarScreenMargin = 14;
    // The bounds of a bar placed without any screen: the selection grown by this on every side.
    static constexpr double actionBarFallbackOutset = 400;

    // The confirm button: its title's width plus this padding, and never narrower than the minimum.
    static constexpr double actionButtonTitlePadding = 24;
    static constexpr double minimumActionButtonWidth = 88;
    // The bar's fixed parts: the cancel button (32) with its trailing padding (4), the dimension editor
    // (two fields of 62, the "×" label of 12, two gaps of 4) and the separator (1, with 4 on each side).
    static constexpr double actionBarFixedItemsWidth = 189;
    // Three gaps of 4 between the bar's four items.
    static constexpr double actionBarItemGaps = 12;
    // Eight points of padding on the left and on the right.
    static constexpr double actionBarHorizontalPadding = 16;
    // Items 36 high with 8 points above and below.
    static constexpr double actionBarHeight = 52;

    // The bar's size before it has been laid out: the confirm button for the mode's title plus the
    // fixed parts, rounded up.
    static Size estimatedActionBarSize(AreaSelectionMode, const TitleWidthMeasure&);

    // Where the bar goes for a selection: centred 18 points under it; above it when there is no room
    // under it; 14 points under the top of the bounds, over the selection, when there is none above
    // either; always 14 points inside the sides, the right one winning for a bar wider than the bounds.
    // The bounds are the screen's frame, else the main screen's, else the selection grown by 400.
    static Rect actionBarRect(const Rect& selection, const std::optional<Rect>& screenFrame, const Size& barSize,
        const std::vector<ScreenCoordinateHelpers::Screen>& screens);

    // The square a press must land in to take the handle: 32 points, centred on the handle's point.
    static Rect handleHitRect(AreaSelectionHandle, const Rect& selection);
};

}
