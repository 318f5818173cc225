#pragma once

#include "platform/media/tests/GeneratedClip.h"
#include "platform/playback/PreviewVideoOutput.h"

#include <QColor>

#include <cmath>
#include <filesystem>

namespace kestrovane::test {

// A clip of twenty frames of a tenth of a second, each a flat grey of level 10 × (index + 1), so a
// decoded picture tells which frame it is.
constexpr int indexClipFrameCount = 20;

inline void writeIndexClip(const std::filesystem::path& path)
{
    writeClip(path, { .width = 16, .height = 8, .frameTimes = evenFrameTimes(2, 10),
        .paint = [](std::size_t index, RgbaPicture& picture) {
            const int level = 10 * static_cast<int>(index + 1);
            fillPicture(picture, level, level, level);
        } });
}

inline int indexClipFrameIndex(const PreviewVideoOutput::Frame& frame)
{
    return static_cast<int>(std::lround(QColor(frame.image->pixel(3, 3)).green() / 10.0)) - 1;
}

}
