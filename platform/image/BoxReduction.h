#pragma once

#include <QImage>
#include <cstdint>
#include <vector>

namespace kestrovane {

// The image shrunk by a whole factor: each target pixel is the mean of a factor × factor block of
// pixels (fewer along the right and bottom edges when the size is not a multiple), so nothing aliases.
// `target` is reused when it already has the size ceil(width / factor) × ceil(height / factor) in our
// pixel layout, and allocated otherwise. False, with `target` left null, for a null or foreign-layout
// image, a factor below 1, or when memory runs out.
bool boxReducedInto(const QImage&, int factor, QImage& target);

// The working memory of the reduction, kept by a caller that reduces again and again so that no call
// after the first allocates.
struct BoxReductionBuffers {
    std::vector<std::uint16_t> narrowColumnSums;
    std::vector<std::uint32_t> columnSums;
};
// The same, its working memory in `buffers`.
bool boxReducedInto(const QImage&, int factor, QImage& target, BoxReductionBuffers&);

}
