#include "platform/media/Yuv420InsetConverter.h"

#include "platform/media/ScalerColorDetails.h"

extern "C" {
#include <libswscale/swscale.h>
}

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <random>
#include <vector>

namespace yuv420InsetConverterTests {

using namespace kestrovane;

namespace {

constexpr int width = 96;
constexpr int height = 64;

struct Picture {
    std::array<std::vector<std::uint8_t>, 3> planes;
    std::array<int, 3> strides { width + 8, width / 2 + 8, width / 2 + 8 };

    Picture()
    {
        std::mt19937 random(7);
        std::uniform_int_distribution<int> sample(16, 235);
        for (std::size_t plane = 0; plane < 3; ++plane) {
            planes[plane].resize(static_cast<std::size_t>(strides[plane] * (plane == 0 ? height : height / 2)));
            for (auto& byte : planes[plane])
                byte = static_cast<std::uint8_t>(sample(random));
        }
    }

    // The part of the picture at (`left`, `top`), as a reader hands it out.
    Yuv420Inset inset(int left, int top, int insetWidth, int insetHeight) const
    {
        Yuv420Inset inset;
        inset.left = left;
        inset.top = top;
        inset.width = insetWidth;
        inset.height = insetHeight;
        for (std::size_t plane = 0; plane < 3; ++plane) {
            const int shift = plane == 0 ? 0 : 1;
            inset.strides[plane] = strides[plane];
            inset.planes[plane] = planes[plane].data() + static_cast<std::ptrdiff_t>(top >> shift) * strides[plane] + (left >> shift);
        }
        return inset;
    }

    // The whole picture in BGRA, converted by the scaler as the reader converts a decoded picture.
    std::vector<std::uint8_t> wholeInBgra() const
    {
        SwsContext* scaler = sws_getContext(width, height, AV_PIX_FMT_YUV420P, width, height, AV_PIX_FMT_BGRA, SWS_BILINEAR, nullptr, nullptr, nullptr);
        applySourceColorDetails(scaler, AVCOL_SPC_BT709, AVCOL_RANGE_MPEG);
        std::vector<std::uint8_t> bgra(static_cast<std::size_t>(width * height * 4));
        const std::uint8_t* source[4] = { planes[0].data(), planes[1].data(), planes[2].data(), nullptr };
        const int sourceStrides[4] = { strides[0], strides[1], strides[2], 0 };
        std::uint8_t* target[4] = { bgra.data(), nullptr, nullptr, nullptr };
        const int targetStrides[4] = { width * 4, 0, 0, 0 };
        sws_scale(scaler, source, sourceStrides, 0, height, target, targetStrides);
        sws_freeContext(scaler);
        return bgra;
    }
};

}

TEST(Yuv420InsetConverterTests, AnInsetConvertsToItsPartOfTheWholePictureAndWritesNothingElse)
{
    struct Case {
        const char* name;
        int left, top, width, height;
    };
    const Case cases[] = {
        { "the whole picture", 0, 0, 96, 64 },
        { "an inner part", 14, 6, 48, 30 },
        { "a part at the right and bottom edges", 32, 40, 64, 24 },
    };
    const Picture picture;
    const std::vector<std::uint8_t> whole = picture.wholeInBgra();
    Yuv420InsetConverter converter;
    for (const Case& example : cases) {
        SCOPED_TRACE(example.name);
        constexpr std::uint8_t untouched = 0x5A;
        std::vector<std::uint8_t> target(whole.size(), untouched);
        const Yuv420Inset inset = picture.inset(example.left, example.top, example.width, example.height);
        ASSERT_TRUE(converter.convert(inset, target.data() + static_cast<std::size_t>((example.top * width + example.left) * 4), width * 4));
        for (int y = 0; y < height; ++y) {
            for (int x = 0; x < width; ++x) {
                const bool inside = x >= example.left && x < example.left + example.width && y >= example.top && y < example.top + example.height;
                for (int channel = 0; channel < 4; ++channel) {
                    const auto at = static_cast<std::size_t>((y * width + x) * 4 + channel);
                    ASSERT_EQ(target[at], inside ? whole[at] : untouched) << "x " << x << " y " << y << " channel " << channel;
                }
            }
        }
    }
}

TEST(Yuv420InsetConverterTests, RefusesInsetsThatDoNotConvertExactlyOnTheirOwn)
{
    struct Case {
        const char* name;
        Yuv420Inset inset;
    };
    const Picture picture;
    Yuv420Inset shiftedColumns = picture.inset(2, 2, 32, 16);
    shiftedColumns.shiftedColumns = true;
    Yuv420Inset shiftedRows = picture.inset(2, 2, 32, 16);
    shiftedRows.shiftedRows = true;
    const Case cases[] = {
        { "ragged width", picture.inset(0, 0, 40, 16) },
        { "odd height", picture.inset(0, 0, 32, 15) },
        { "shifted columns", shiftedColumns },
        { "shifted rows", shiftedRows },
        { "no planes", Yuv420Inset { {}, {}, 0, 0, 32, 16 } },
    };
    Yuv420InsetConverter converter;
    std::vector<std::uint8_t> target(static_cast<std::size_t>(width * height * 4), 0x5A);
    for (const Case& example : cases) {
        SCOPED_TRACE(example.name);
        EXPECT_FALSE(Yuv420InsetConverter::converts(example.inset));
        EXPECT_FALSE(converter.convert(example.inset, target.data(), width * 4));
    }
    EXPECT_TRUE(std::all_of(target.begin(), target.end(), [](std::uint8_t byte) { return byte == 0x5A; }));
}

}
