#pragma once

#include <cstdint>
#include <vector>

namespace kestrovane {

// Which bytes of a file enter a package version: small files whole, larger ones in five windows
// (start, quarter points, middle, end), within one content budget per capture.
namespace ProjectBundleContentSignaturePolicy {

inline constexpr std::int64_t completeDigestLimit = 8'388'608;
inline constexpr std::int64_t windowLength = 524'288;
inline constexpr std::int64_t halfWindow = 262'144;
inline constexpr std::int64_t captureContentBudget = 67'108'864;

// A half-open byte range [start, end).
struct Range {
    std::int64_t start = 0;
    std::int64_t end = 0;

    std::int64_t length() const { return end - start; }
    bool operator==(const Range&) const = default;
};

// Ascending, disjoint; none for a size below 1.
std::vector<Range> ranges(std::int64_t fileSize, bool requiresCompleteDigest);

// Whether the file's ranges still fit the budget after `after` bytes were read in this capture.
bool permitsConsuming(std::int64_t fileSize, std::int64_t after, bool requiresCompleteDigest);

}

}
