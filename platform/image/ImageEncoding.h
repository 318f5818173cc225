#pragma once

#include <QImage>
#include <optional>
#include <string>

namespace kestrovane {

// The image as PNG file bytes; nothing for a null image or when the encoder fails.
std::optional<std::string> encodedPng(const QImage&);

}
