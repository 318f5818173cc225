#pragma once

namespace kestrovane {

// How a mosaic hides what lies under it.
enum class MosaicStyle {
    pixelate,
    blur,
};

}
