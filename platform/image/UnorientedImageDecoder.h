#pragma once

#include <QImage>
#include <QSize>
#include <cstdint>
#include <functional>
#include <optional>
#include <span>

namespace kestrovane {

// Decodes the first image of encoded file bytes as stored, with no orientation applied, under a bound on
// the memory of its full decoded size: a few hundred bytes of PNG can claim billions of pixels.
namespace UnorientedImageDecoder {

// Far above several large displays side by side (about 268 million pixels of four bytes).
inline constexpr std::uint64_t maximumDecodedBytes = std::uint64_t { 1 } << 30;

// The size the caller wants the image at, given its stored size; none keeps the stored size.
using TargetSize = std::function<std::optional<QSize>(QSize stored)>;

// The image in our pixel layout, under a bound of maximumBytes at four bytes a pixel. A non-interlaced
// PNG streams its rows straight into a target size that fits the bound, so its full size never
// counts. A JPEG is reduced while it decodes, by up to eight on each side, and only the size it is
// reduced to counts. Any other image comes at its stored size, which must fit the bound. None for
// bytes that are no image, a damaged image, or an image above the bound.
std::optional<QImage> decode(std::span<const std::uint8_t> bytes, const TargetSize& = {}, std::uint64_t maximumBytes = maximumDecodedBytes);

}

}
