#pragma once

#include "app/model/annotations/Annotation.h"
#include "platform/geometry/Rect.h"

#include <utility>
#include <variant>

namespace kestrovane {

// What the canvas clipboard holds: a whole annotation, or the rectangle of a mosaic region in the
// fractions of the image's width and height that mosaic regions use (origin top-left). The editor keeps
// at most one; copying replaces it and pasting reads it. It offers no comparison.
struct CanvasClipboardItem {
    struct CopiedAnnotation {
        Annotation annotation;
    };
    struct CopiedMosaicRegion {
        Rect rect;
    };

    std::variant<CopiedAnnotation, CopiedMosaicRegion> value;

    static CanvasClipboardItem annotation(Annotation annotation)
    {
        return { CopiedAnnotation { std::move(annotation) } };
    }
    static CanvasClipboardItem mosaicRegion(Rect rect) { return { CopiedMosaicRegion { rect } }; }
};

}
