#pragma once

namespace kestrovane {

// How a timed annotation looks at one moment of its entrance or exit. The annotation renderer applies
// stroke progress, scale and rise as it draws; the video renderer applies the opacity to the result.
struct VideoAnnotationMotionFrame {
    double opacity = 1;
    // The share of a stroked outline drawn, 0 to 1.
    double strokeProgress = 1;
    double scale = 1;
    // How far below its resting place it sits, as a fraction of the content height; it eases to 0, so
    // text rises into place.
    double rise = 0;

    static constexpr VideoAnnotationMotionFrame resting() { return {}; }

    bool isAtRest() const { return strokeProgress >= 1 && scale == 1 && rise == 0; }

    bool operator==(const VideoAnnotationMotionFrame&) const = default;
};

}
