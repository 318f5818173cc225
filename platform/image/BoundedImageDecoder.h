#pragma once

#include <QImage>
#include <QSize>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>

namespace kestrovane {

// Decodes a picture file straight to a bounded size, so that a small file claiming an enormous picture
// (a highly compressed PNG, say) never costs the memory of its full size. PNG rows are streamed into
// an area-averaged target; JPEG is reduced by the decoder's own DCT scaling; other formats decode only
// when their full size fits the memory of the target.
namespace BoundedImageDecoder {

// The stored picture's size as its header gives it, before any orientation (a PNG's even where it is
// above what is decoded); none for a file that is no picture or is not a regular file.
std::optional<QSize> headerPixelSize(const std::filesystem::path&);

// The picture with the file's orientation applied, its longer side at most `maxPixelSize`, never
// enlarged, in our pixel layout. None for a file that is no picture, a damaged one, a bound below 1,
// or a format that would have to be decoded at a size above the bound's memory.
std::optional<QImage> decode(const std::filesystem::path&, int maxPixelSize);
// The same, telling why there is no picture: ImageDecodeError, with the size the file claims where it
// claims one. A JPEG file cut short is refused as incomplete, never filled out with grey; a picture
// above ImageDecodeError's limits is refused as too large before any of its data is read.
// `maxPixelSize` is at least 1.
QImage decodeChecked(const std::filesystem::path&, int maxPixelSize);

// The whole picture, decoded at the size its header gives (so a header that lies about its size still
// bounds the memory); none where `decode` gives none or the header names no size.
std::optional<QImage> decodeWhole(const std::filesystem::path&);

// The first picture of non-interlaced PNG bytes as stored (no orientation applied), area-averaged
// straight to `target` while its rows stream in, so only the target and one row are ever held. None
// for bytes that are no such PNG, a damaged one, a target larger than the picture on either side, or
// a picture whose row would take more than maximumRowBytes.
std::optional<QImage> decodePngToSize(std::span<const std::uint8_t> bytes, QSize target, std::uint64_t maximumRowBytes);

// The size a picture of `size` is decoded at for the bound: the longer side becomes the bound when it
// is above it, the other side keeps the proportion (at least 1). Empty for an empty size or bound.
QSize boundedSize(QSize size, int maxPixelSize);

}

}
