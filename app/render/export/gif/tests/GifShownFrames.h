#pragma once

// What the GIF tests read back: the pictures a viewer shows for a GIF, and a clip whose every frame
// carries its own number, so that a test can tell which source picture a GIF frame shows.

#include "platform/media/core/RgbaPicture.h"
#include "platform/media/tests/GeneratedClip.h"

#include <QImage>
#include <gif_lib.h>

#include <filesystem>
#include <stdexcept>
#include <vector>

namespace kestrovane::test {

// The pictures a viewer shows for each frame of the GIF, read with giflib: each frame's rectangle
// drawn over the picture before it, its transparent entry leaving what was there.
inline std::vector<QImage> shownGifFrames(const std::filesystem::path& path)
{
    int error = 0;
    GifFileType* gif = DGifOpenFileName(path.c_str(), &error);
    if (!gif)
        throw std::runtime_error("giflib cannot open the GIF");
    std::vector<QImage> frames;
    if (DGifSlurp(gif) == GIF_OK) {
        QImage canvas(gif->SWidth, gif->SHeight, QImage::Format_RGB32);
        canvas.fill(Qt::black);
        for (int index = 0; index < gif->ImageCount; ++index) {
            const SavedImage& image = gif->SavedImages[index];
            GraphicsControlBlock control {};
            control.TransparentColor = NO_TRANSPARENT_COLOR;
            DGifSavedExtensionToGCB(gif, index, &control);
            const ColorMapObject* map = image.ImageDesc.ColorMap ? image.ImageDesc.ColorMap : gif->SColorMap;
            const GifImageDesc& place = image.ImageDesc;
            for (int y = 0; y < place.Height; ++y) {
                auto* row = reinterpret_cast<QRgb*>(canvas.scanLine(place.Top + y));
                for (int x = 0; x < place.Width; ++x) {
                    const int entry = image.RasterBits[y * place.Width + x];
                    if (entry == control.TransparentColor)
                        continue;
                    const GifColorType color = map->Colors[entry];
                    row[place.Left + x] = qRgb(color.Red, color.Green, color.Blue);
                }
            }
            frames.push_back(canvas.copy());
        }
    }
    DGifCloseFile(gif, &error);
    return frames;
}

// A picture's number as eight blocks side by side across the picture, the lowest bit at the left,
// white for one and black for zero: two colours that any palette keeps and no dither blurs.
struct NumberedFrames {
    static constexpr int width = 128;
    static constexpr int height = 32;
    static constexpr int bits = 8;

    static void paint(std::size_t number, RgbaPicture& picture)
    {
        constexpr int block = width / bits;
        for (int bit = 0; bit < bits; ++bit) {
            const int level = (number >> bit) & 1 ? 255 : 0;
            fillRectangle(picture, bit * block, 0, block, height, level, level, level);
        }
    }

    // The number a shown frame carries, read at the middle of each block.
    static int read(const QImage& shown)
    {
        constexpr int block = width / bits;
        int number = 0;
        for (int bit = 0; bit < bits; ++bit) {
            if (qGray(shown.pixel(bit * block + block / 2, height / 2)) > 127)
                number |= 1 << bit;
        }
        return number;
    }

    // A clip at `rate` frames a second for `seconds`, frame k carrying k; stored losslessly.
    static void write(const std::filesystem::path& path, double seconds, double rate)
    {
        GeneratedClip clip;
        clip.width = width;
        clip.height = height;
        clip.frameTimes = evenFrameTimes(seconds, rate);
        clip.lastFrameDuration = 1 / rate;
        clip.runLengthCoded = true;
        clip.paint = [](std::size_t index, RgbaPicture& picture) { paint(index, picture); };
        writeClip(path, clip);
    }
};

}
