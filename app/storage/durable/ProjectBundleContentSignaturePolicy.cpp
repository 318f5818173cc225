#include "app/storage/durable/ProjectBundleContentSignaturePolicy.h"

#include <algorithm>

namespace kestrovane::ProjectBundleContentSignaturePolicy {

std::vector<Range> ranges(std::int64_t fileSize, bool requiresCompleteDigest)
{
    if (fileSize < 1)
        return {};
    if (fileSize <= completeDigestLimit || requiresCompleteDigest)
        return { { 0, fileSize } };
    std::int64_t last = fileSize - windowLength;
    std::int64_t quarter = fileSize / 4;
    // Three quarters without overflow, rounded down as the exact product would be.
    std::int64_t threeQuarters = 3 * quarter + (3 * (fileSize % 4)) / 4;
    std::vector<std::int64_t> starts {
        0,
        std::min(last, quarter - halfWindow),
        std::min(last, fileSize / 2 - halfWindow),
        std::min(last, threeQuarters - halfWindow),
        last,
    };
    std::sort(starts.begin(), starts.end());
    starts.erase(std::unique(starts.begin(), starts.end()), starts.end());
    std::vector<Range> result;
    for (auto start : starts)
        result.push_back({ start, start + windowLength });
    return result;
}

bool permitsConsuming(std::int64_t fileSize, std::int64_t after, bool requiresCompleteDigest)
{
    if (after < 0)
        return false;
    std::int64_t total = 0;
    for (const auto& range : ranges(fileSize, requiresCompleteDigest))
        total += range.length();
    return captureContentBudget - total >= after;
}

}
