#pragma once

namespace kestrovane {

// The cursor the system showed at a sample: the arrow (or any non-text cursor) or the text cursor.
enum class CursorKind {
    pointer,
    text,
};

}
