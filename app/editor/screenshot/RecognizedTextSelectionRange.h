#pragma once

#include <cstddef>

namespace kestrovane {

// A caret position over the recognised text: the line in display line order, and the fragment of that
// line in reading order.
struct RecognizedTextCaretLocation {
    std::size_t lineOrder = 0;
    std::size_t offset = 0;

    bool operator==(const RecognizedTextCaretLocation&) const = default;
};

// The caret selection the canvas makes over the recognised text: where the drag began and where it is.
struct RecognizedTextSelectionRange {
    RecognizedTextCaretLocation anchor;
    RecognizedTextCaretLocation extent;

    bool operator==(const RecognizedTextSelectionRange&) const = default;
};

}
