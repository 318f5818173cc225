#pragma once

#include "platform/uuid/Uuid.h"

#include <cstdint>
#include <variant>

namespace kestrovane {

// What a paste on the canvas created: a new annotation, named by its identifier, or a new mosaic
// region, named by its position in the region list. Two results are equal only as the same case with
// equal payloads.
struct CanvasPasteResult {
    struct PastedAnnotation {
        Uuid id;
        bool operator==(const PastedAnnotation&) const = default;
    };
    struct PastedMosaicRegion {
        std::int64_t index = 0;
        bool operator==(const PastedMosaicRegion&) const = default;
    };

    std::variant<PastedAnnotation, PastedMosaicRegion> value;

    static CanvasPasteResult annotation(Uuid id) { return { PastedAnnotation { id } }; }
    static CanvasPasteResult mosaicRegion(std::int64_t index) { return { PastedMosaicRegion { index } }; }

    bool operator==(const CanvasPasteResult&) const = default;
};

}
