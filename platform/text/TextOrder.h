#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace kestrovane {

// The one string order for names shown or fingerprinted in a fixed order. Linux names are bytes, so
// two spellings of one text are two names: texts compare by their canonical composition (NFC) code
// point by code point, and texts equal under composition fall back to their raw bytes, so the order
// is total and never calls two different names equal. Bytes that are not UTF-8 are compared as they
// are.
int compareTextOrder(std::string_view, std::string_view);

inline bool textOrderLess(std::string_view left, std::string_view right)
{
    return compareTextOrder(left, right) < 0;
}

// Sorts texts into the order of `textOrderLess`, composing each text once instead of once a comparison:
// a folder of many thousand names sorts in a fraction of the time.
void sortInTextOrder(std::vector<std::string>&);

}
