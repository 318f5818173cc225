#pragma once

#include <QSize>
#include <cstdint>
#include <string>
#include <vector>

namespace kestrovane::test {

// A white picture with black lines of text in DejaVu Sans, one below the other from the top left, as
// PNG file bytes, a line every 1.5 pixel sizes. Text is drawn through the font database, so the first
// call starts a GUI application (offscreen unless the environment names a platform).
std::vector<std::uint8_t> renderedTextPng(QSize size, const std::vector<std::string>& lines, int pixelSize = 32);

}
