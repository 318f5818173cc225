#include "platform/text/TextOrder.h"

#include "platform/text/CanonicalEquivalence.h"
#include "platform/text/UnicodeScalars.h"

#include <algorithm>
#include <string>
#include <utility>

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
    // ASCII text is its own composition.
    if (UnicodeScalars::isAscii(left) && UnicodeScalars::isAscii(right))
        return compareBytes(left, right);
    if (int byComposition = compareBytes(canonicallyComposed(left), canonicallyComposed(right)))
        return byComposition;
    return compareBytes(left, right);
}

void sortInTextOrder(std::vector<std::string>& texts)
{
    // Pairs order by their composed form first and their raw bytes second, as compareTextOrder does.
    std::vector<std::pair<std::string, std::string>> keyed;
    keyed.reserve(texts.size());
    for (auto& text : texts) {
        auto composed = canonicallyComposed(text);
        keyed.emplace_back(std::move(composed), std::move(text));
    }
    std::sort(keyed.begin(), keyed.end());
    for (std::size_t index = 0; index < keyed.size(); ++index)
        texts[index] = std::move(keyed[index].second);
}

}
