#pragma once

#include "platform/geometry/Size.h"

#include <cstddef>

namespace kestrovane {

// The size rule of the preview's card stack: the panel's canvas for a number of cards and whether the
// shortcut permission banner shows. Up to three cards fan out; more stack behind the third.
struct ScreenshotPreviewStackLayout {
    std::size_t entryCount = 0;
    bool showsPermissionBanner = false;

    static constexpr double cardWidth = 321;
    // The banner is only drawn at widths it can hold.
    static constexpr double minimumBannerWidth = 285;
    static constexpr double bannerMargin = 36;
    static constexpr double minimumHeight = 193;
    static constexpr double baseHeight = 172 + 18 + 36;
    static constexpr double fanStep = 21;
    static constexpr std::size_t maximumFannedCards = 3;

    // In points; never fails. No card counts as one.
    Size canvasSize(double bannerWidth) const;
};

}
