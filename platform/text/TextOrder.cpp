#include "platform/text/TextOrder.h"

#include "platform/text/CanonicalEquivalence.h"

#include <string>

namespace kestrovane {

namespace {

// UTF-8 compared byte by byte orders exactly as its code points do.
int compareBytes(std::string_view left, std::string_view right)
{
    int result = left.compare(right);
    return result < 0 ? -1 : (result > 0 ? 1 : 0);
}

}

int compareTextOrder(std::string_view left, std::string_view right)
{
    if (left == right)
        return 0;
    if (int byComposition = compareBytes(canonicallyComposed(left), canonicallyComposed(right)))
        return byComposition;
    return compareBytes(left, right);
}

}
