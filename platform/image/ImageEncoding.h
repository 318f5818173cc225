#pragma once

#include "platform/image/ImageFileDestination.h"

#include <QImage>
#include <optional>
#include <string>
#include <string_view>

class QImageReader;

namespace kestrovane {

// The most memory one decoded image may take, far above any picture we make or ship, so that a
// damaged or hostile header cannot make the decoder allocate more.
inline constexpr int maximumImageMegabytes = 256;

// The image as PNG file bytes; nothing for a null image or when the encoder fails.
std::optional<std::string> encodedPng(const QImage&);
// The same with the resolution of the properties in the file's pHYs chunk; a PNG has no quality.
std::optional<std::string> encodedPng(const QImage&, const ImageDestinationProperties&);
// The image as JPEG file bytes with the resolution and quality of the properties (0.85 when they
// name none); nothing for a null image or when the encoder fails.
std::optional<std::string> encodedJpeg(const QImage&, const ImageDestinationProperties&);
// The image as TIFF file bytes; nothing for a null image, when the encoder fails, or where the TIFF
// image-format plugin is not installed.
std::optional<std::string> encodedTiff(const QImage&);

// The first image of encoded file bytes (PNG, JPEG, ...) in our pixel layout; nothing when the bytes
// are no image, are damaged, or would decode to more than the decoder's allocation limit.
std::optional<QImage> decodedImage(std::string_view bytes);
// The same for an image reader of the caller's, on a file or any other device.
std::optional<QImage> readFirstImage(QImageReader&);

}
