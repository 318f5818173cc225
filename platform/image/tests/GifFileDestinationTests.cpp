#include "platform/image/GifFileDestination.h"
#include "tests/support/TemporaryDirectory.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <gif_lib.h>
#include <gtest/gtest.h>
#include <memory>
#include <optional>

namespace gifFileDestinationTests {

using namespace kestrovane;
using kestrovane::test::TemporaryDirectory;

namespace {

struct GifCloser {
    void operator()(GifFileType* gif) const { DGifCloseFile(gif, nullptr); }
};
using ReadGif = std::unique_ptr<GifFileType, GifCloser>;

ReadGif readBack(const std::filesystem::path& path)
{
    int error = 0;
    ReadGif gif(DGifOpenFileName(path.c_str(), &error));
    if (!gif || DGifSlurp(gif.get()) != GIF_OK)
        return nullptr;
    return gif;
}

// Red, green and blue; a colour takes the entry of its strongest channel.
GifColorTable primaries()
{
    GifColorTable table { { 255, 0, 0 }, { 0, 255, 0 }, { 0, 0, 255 }, std::vector<std::uint8_t>(32768) };
    for (int r = 0; r < 32; ++r) {
        for (int g = 0; g < 32; ++g) {
            for (int b = 0; b < 32; ++b)
                table.lookup[r * 1024 + g * 32 + b] = r >= g && r >= b ? 0 : (g >= b ? 1 : 2);
        }
    }
    return table;
}

QImage field(QColor left, QColor right)
{
    QImage image(4, 2, QImage::Format_ARGB32_Premultiplied);
    for (int y = 0; y < 2; ++y) {
        for (int x = 0; x < 4; ++x)
            image.setPixelColor(x, y, x < 2 ? left : right);
    }
    return image;
}

std::vector<int> delaysOf(GifFileType* gif)
{
    std::vector<int> delays;
    for (int index = 0; index < gif->ImageCount; ++index) {
        GraphicsControlBlock control;
        if (DGifSavedExtensionToGCB(gif, index, &control) == GIF_OK) {
            delays.push_back(control.DelayTime);
            EXPECT_EQ(control.TransparentColor, NO_TRANSPARENT_COLOR);
        }
    }
    return delays;
}

// The repeat count of the NETSCAPE2.0 block, none without one.
std::optional<int> loopCountOf(GifFileType* gif)
{
    if (gif->ImageCount < 1)
        return std::nullopt;
    const SavedImage& first = gif->SavedImages[0];
    for (int index = 0; index + 1 < first.ExtensionBlockCount; ++index) {
        const ExtensionBlock& block = first.ExtensionBlocks[index];
        if (block.Function == APPLICATION_EXT_FUNC_CODE && block.ByteCount == 11 && std::memcmp(block.Bytes, "NETSCAPE2.0", 11) == 0) {
            const ExtensionBlock& data = first.ExtensionBlocks[index + 1];
            return data.Bytes[1] | (data.Bytes[2] << 8);
        }
    }
    return std::nullopt;
}

}

TEST(GifFileDestination, WritesTheSharedColourTableDelaysAndFullFrames)
{
    TemporaryDirectory folder;
    const auto path = folder / "shared.gif";
    auto destination = GifFileDestination::create(path, 4, 2);
    ASSERT_TRUE(destination);
    destination->setLoopCount(0);
    destination->setColorTable(primaries());
    ASSERT_TRUE(destination->addFrame(field(Qt::red, Qt::red), 7));
    ASSERT_TRUE(destination->addFrame(field(Qt::blue, QColor(200, 10, 10)), 6));
    // Half-transparent blue shows as dark blue over black: its premultiplied value picks the entry.
    ASSERT_TRUE(destination->addFrame(field(QColor(0, 0, 255, 128), Qt::green), 7));
    EXPECT_FALSE(destination->addFrame(QImage(5, 2, QImage::Format_ARGB32_Premultiplied), 7)) << "another size";
    EXPECT_FALSE(destination->finalize()) << "a failed frame fails the file";

    destination = GifFileDestination::create(path, 4, 2);
    EXPECT_FALSE(destination) << "the file exists";
    std::filesystem::remove(path);
    destination = GifFileDestination::create(path, 4, 2);
    ASSERT_TRUE(destination);
    destination->setLoopCount(0);
    destination->setColorTable(primaries());
    // Frames in any pixel layout are indexed alike.
    ASSERT_TRUE(destination->addFrame(field(Qt::red, Qt::red).convertToFormat(QImage::Format_RGB32), 7));
    ASSERT_TRUE(destination->addFrame(field(Qt::blue, QColor(200, 10, 10)).convertToFormat(QImage::Format_RGBA8888_Premultiplied), 6));
    ASSERT_TRUE(destination->addFrame(field(QColor(0, 0, 255, 128), Qt::green), 7));
    ASSERT_TRUE(destination->finalize());

    const ReadGif gif = readBack(path);
    ASSERT_TRUE(gif);
    EXPECT_EQ(gif->SWidth, 4);
    EXPECT_EQ(gif->SHeight, 2);
    ASSERT_TRUE(gif->SColorMap);
    ASSERT_EQ(gif->SColorMap->ColorCount, 4) << "three colours padded to a power of two";
    const std::vector<std::array<int, 3>> expectedColors { { 255, 0, 0 }, { 0, 255, 0 }, { 0, 0, 255 }, { 0, 0, 0 } };
    for (int index = 0; index < 4; ++index) {
        const GifColorType color = gif->SColorMap->Colors[index];
        EXPECT_EQ((std::array<int, 3> { color.Red, color.Green, color.Blue }), expectedColors[static_cast<std::size_t>(index)]);
    }
    ASSERT_EQ(gif->ImageCount, 3);
    const std::vector<std::vector<int>> expectedIndices { { 0, 0, 0, 0 }, { 2, 2, 0, 0 }, { 2, 2, 1, 1 } };
    for (int frame = 0; frame < 3; ++frame) {
        const SavedImage& image = gif->SavedImages[frame];
        EXPECT_EQ((std::array<int, 4> { image.ImageDesc.Left, image.ImageDesc.Top, image.ImageDesc.Width, image.ImageDesc.Height }),
            (std::array<int, 4> { 0, 0, 4, 2 }));
        EXPECT_FALSE(image.ImageDesc.ColorMap);
        for (int y = 0; y < 2; ++y) {
            for (int x = 0; x < 4; ++x)
                EXPECT_EQ(image.RasterBits[y * 4 + x], expectedIndices[static_cast<std::size_t>(frame)][static_cast<std::size_t>(x)]);
        }
    }
    EXPECT_EQ(delaysOf(gif.get()), (std::vector<int> { 7, 6, 7 }));
    EXPECT_EQ(loopCountOf(gif.get()), 0);
}

TEST(GifFileDestination, WritesTheLoopCountAndLeavesTheBlockOutForOnePlay)
{
    struct Case {
        long long loopCount;
        std::optional<int> written;
    };
    const std::vector<Case> cases { { 0, 0 }, { 1, std::nullopt }, { 5, 5 }, { 70000, 65535 }, { -3, 0 } };
    TemporaryDirectory folder;
    for (const auto& test : cases) {
        SCOPED_TRACE(test.loopCount);
        const auto path = folder / ("loop" + std::to_string(test.loopCount) + ".gif");
        auto destination = GifFileDestination::create(path, 4, 2);
        ASSERT_TRUE(destination);
        destination->setLoopCount(test.loopCount);
        destination->setColorTable(primaries());
        ASSERT_TRUE(destination->addFrame(field(Qt::red, Qt::green), 10));
        ASSERT_TRUE(destination->finalize());
        const ReadGif gif = readBack(path);
        ASSERT_TRUE(gif);
        EXPECT_EQ(loopCountOf(gif.get()), test.written);
    }
}

TEST(GifFileDestination, QuantisesFramesIntoLocalColourMapsWithoutASharedTable)
{
    TemporaryDirectory folder;
    const auto path = folder / "local.gif";
    auto destination = GifFileDestination::create(path, 4, 2);
    ASSERT_TRUE(destination);
    destination->setLoopCount(0);
    ASSERT_TRUE(destination->addFrame(field(QColor(10, 200, 30), QColor(250, 250, 250)), 17));
    ASSERT_TRUE(destination->addFrame(field(QColor(90, 0, 160), QColor(90, 0, 160)), 16));
    ASSERT_TRUE(destination->finalize());

    const ReadGif gif = readBack(path);
    ASSERT_TRUE(gif);
    EXPECT_FALSE(gif->SColorMap);
    ASSERT_EQ(gif->ImageCount, 2);
    const std::vector<std::array<QColor, 2>> expected { { QColor(10, 200, 30), QColor(250, 250, 250) }, { QColor(90, 0, 160), QColor(90, 0, 160) } };
    for (int frame = 0; frame < 2; ++frame) {
        const SavedImage& image = gif->SavedImages[frame];
        ASSERT_TRUE(image.ImageDesc.ColorMap);
        for (int x : { 0, 3 }) {
            const GifColorType color = image.ImageDesc.ColorMap->Colors[image.RasterBits[x]];
            const QColor wanted = expected[static_cast<std::size_t>(frame)][x == 0 ? 0 : 1];
            EXPECT_NEAR(color.Red, wanted.red(), 2);
            EXPECT_NEAR(color.Green, wanted.green(), 2);
            EXPECT_NEAR(color.Blue, wanted.blue(), 2);
        }
    }
    EXPECT_EQ(delaysOf(gif.get()), (std::vector<int> { 17, 16 }));
}


namespace {

// 256 entries, red in eighths of the 32 levels of the lookup's red and green in its first 8 levels of
// green, so that a frame can use every entry.
GifColorTable fullTable()
{
    GifColorTable table { {}, {}, {}, std::vector<std::uint8_t>(32768) };
    for (int index = 0; index < 256; ++index) {
        table.red.push_back(static_cast<std::uint8_t>((index >> 3) << 3));
        table.green.push_back(static_cast<std::uint8_t>((index & 7) << 3));
        table.blue.push_back(0);
    }
    for (int r = 0; r < 32; ++r) {
        for (int g = 0; g < 32; ++g) {
            for (int b = 0; b < 32; ++b)
                table.lookup[r * 1024 + g * 32 + b] = static_cast<std::uint8_t>((r << 3) | std::min(g, 7));
        }
    }
    return table;
}

// Red and blue: a colour takes the entry of the stronger of the two.
GifColorTable redAndBlue()
{
    GifColorTable table { { 255, 0 }, { 0, 0 }, { 0, 255 }, std::vector<std::uint8_t>(32768) };
    for (int r = 0; r < 32; ++r) {
        for (int g = 0; g < 32; ++g) {
            for (int b = 0; b < 32; ++b)
                table.lookup[r * 1024 + g * 32 + b] = r >= b ? 0 : 1;
        }
    }
    return table;
}

// A 16 × 16 frame whose pixel k shows entry (k + shift) mod 256 of the full table.
QImage everyEntry(int shift)
{
    QImage image(16, 16, QImage::Format_ARGB32_Premultiplied);
    for (int k = 0; k < 256; ++k) {
        const int index = (k + shift) % 256;
        image.setPixel(k % 16, k / 16, qRgb((index >> 3) << 3, (index & 7) << 3, 0));
    }
    return image;
}

// The entries a viewer shows after each frame: each frame's rectangle drawn over the picture before
// it, its transparent entry leaving the pixel below.
std::vector<std::vector<int>> shownPictures(GifFileType* gif)
{
    std::vector<std::vector<int>> pictures;
    std::vector<int> shown(static_cast<std::size_t>(gif->SWidth) * static_cast<std::size_t>(gif->SHeight), 0);
    for (int frame = 0; frame < gif->ImageCount; ++frame) {
        const SavedImage& image = gif->SavedImages[frame];
        GraphicsControlBlock control;
        EXPECT_EQ(DGifSavedExtensionToGCB(gif, frame, &control), GIF_OK);
        EXPECT_EQ(control.DisposalMode, DISPOSE_DO_NOT) << "frame " << frame;
        for (int y = 0; y < image.ImageDesc.Height; ++y) {
            for (int x = 0; x < image.ImageDesc.Width; ++x) {
                const int index = image.RasterBits[y * image.ImageDesc.Width + x];
                if (index != control.TransparentColor)
                    shown[static_cast<std::size_t>((image.ImageDesc.Top + y) * gif->SWidth + image.ImageDesc.Left + x)] = index;
            }
        }
        pictures.push_back(shown);
    }
    return pictures;
}

std::vector<int> everyEntryIndices(int shift)
{
    std::vector<int> indices;
    for (int k = 0; k < 256; ++k)
        indices.push_back((k + shift) % 256);
    return indices;
}

}

TEST(GifFileDestination, StoringOnlyChangesShowsTheSamePicturesThroughChangedRectangles)
{
    struct Case {
        const char* name;
        GifColorTable table;
        int width;
        int height;
        std::vector<QImage> frames;
        // Left, top, width and height of each stored rectangle, and whether it has a transparent entry.
        std::vector<std::array<int, 4>> rectangles;
        std::vector<bool> transparent;
        std::vector<std::vector<int>> pictures;
    };
    const std::vector<Case> cases {
        { "halves changing in turn", primaries(), 4, 2,
            { field(Qt::red, Qt::red), field(Qt::red, Qt::red), field(Qt::blue, Qt::red), field(Qt::blue, Qt::green) },
            { { 0, 0, 4, 2 }, { 0, 0, 1, 1 }, { 0, 0, 2, 2 }, { 2, 0, 2, 2 } }, { false, true, true, true },
            { { 0, 0, 0, 0, 0, 0, 0, 0 }, { 0, 0, 0, 0, 0, 0, 0, 0 }, { 2, 2, 0, 0, 2, 2, 0, 0 }, { 2, 2, 1, 1, 2, 2, 1, 1 } } },
        { "both entries of a two-colour map used by the changed pixels", redAndBlue(), 4, 2,
            { field(Qt::red, Qt::blue), field(Qt::blue, Qt::red) }, { { 0, 0, 4, 2 }, { 0, 0, 4, 2 } }, { false, false },
            { { 0, 0, 1, 1, 0, 0, 1, 1 }, { 1, 1, 0, 0, 1, 1, 0, 0 } } },
        { "every entry used by the changed pixels", fullTable(), 16, 16, { everyEntry(0), everyEntry(1) },
            { { 0, 0, 16, 16 }, { 0, 0, 16, 16 } }, { false, false }, { everyEntryIndices(0), everyEntryIndices(1) } },
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.name);
        TemporaryDirectory folder;
        const auto path = folder / "changes.gif";
        auto destination = GifFileDestination::create(path, test.width, test.height);
        ASSERT_TRUE(destination);
        destination->setColorTable(test.table);
        destination->setStoresOnlyChanges(true);
        for (const QImage& frame : test.frames)
            ASSERT_TRUE(destination->addFrame(frame, 7));
        ASSERT_TRUE(destination->finalize());

        const ReadGif gif = readBack(path);
        ASSERT_TRUE(gif);
        ASSERT_EQ(gif->ImageCount, static_cast<int>(test.frames.size()));
        for (int frame = 0; frame < gif->ImageCount; ++frame) {
            SCOPED_TRACE(frame);
            const GifImageDesc& description = gif->SavedImages[frame].ImageDesc;
            EXPECT_EQ((std::array<int, 4> { description.Left, description.Top, description.Width, description.Height }),
                test.rectangles[static_cast<std::size_t>(frame)]);
            GraphicsControlBlock control;
            ASSERT_EQ(DGifSavedExtensionToGCB(gif.get(), frame, &control), GIF_OK);
            EXPECT_EQ(control.TransparentColor != NO_TRANSPARENT_COLOR, test.transparent[static_cast<std::size_t>(frame)]);
            EXPECT_EQ(control.DelayTime, 7);
        }
        EXPECT_EQ(shownPictures(gif.get()), test.pictures);
    }
}

}
