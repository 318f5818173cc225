#pragma once

// The fully decorated screenshot that the render tests and the render benchmark share: a card with a
// two-layer border (under and over the picture), a shadow, a gradient canvas, ten annotations and
// three mosaic regions.

#include "app/model/project/Project.h"
#include "platform/geometry/Rect.h"

#include <vector>

namespace kestrovane::test {

inline void applyStyledScreenshotLook(Project& project, DeviceFrameStyle frame, DeviceFrameTilt tilt)
{
    project.mediaKind = MediaKind::screenshot;
    ProjectLook& look = project.look;
    look.canvasScale = 0.85;
    look.canvasBackgroundMode = CanvasBackgroundMode::gradient;
    look.contentCornerRadius = 12;
    look.contentShadowEnabled = true;
    look.contentShadowOpacity = 0.5;
    look.contentShadowRadius = 30;
    look.contentShadowOffsetY = 12;
    look.contentBorderEnabled = true;
    look.contentBorderStyle = ContentBorderStyle::matte;
    look.contentBorderWidth = 6;
    look.contentBorderColor = { 1, 1, 1, 0.9 };
    look.deviceFrameStyle = frame;
    look.deviceFrameTilt = tilt;
    project.annotations.clear();
    for (int i = 0; i < 10; ++i) {
        Annotation annotation;
        const double x = 0.05 + 0.09 * i;
        annotation.kind = i % 2 ? Annotation::Kind(Annotation::Rectangle { { x, 0.2 }, { x + 0.07, 0.4 } })
                                : Annotation::Kind(Annotation::Arrow { { x, 0.6 }, { x + 0.08, 0.8 } });
        annotation.color = { 1, 0.2, 0.2, 1 };
        annotation.lineWidth = 0.008;
        project.annotations.push_back(annotation);
    }
}

inline const std::vector<Rect>& styledScreenshotMosaicRegions()
{
    static const std::vector<Rect> regions { { 0.05, 0.05, 0.2, 0.1 }, { 0.5, 0.4, 0.15, 0.2 }, { 0.7, 0.8, 0.25, 0.15 } };
    return regions;
}

}
