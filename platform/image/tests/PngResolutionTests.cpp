#include "platform/image/PngResolution.h"

#include "platform/image/ImageFormat.h"
#include "platform/image/PngEncoder.h"
#include "tests/support/TemporaryDirectory.h"

#include <gtest/gtest.h>

#include <csetjmp>
#include <cstdio>
#include <optional>
#include <png.h>

namespace pngResolutionTests {

using namespace kestrovane;
using kestrovane::test::TemporaryDirectory;

namespace {

// A one-pixel PNG file written with libpng, with the pHYs chunk given or none.
struct StatedDensity {
    png_uint_32 x;
    png_uint_32 y;
    int unit;
};

bool writeOnePixel(const std::filesystem::path& path, std::optional<StatedDensity> density)
{
    FILE* file = std::fopen(path.c_str(), "wb");
    if (!file)
        return false;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        std::fclose(file);
        return false;
    }
    png_init_io(png, file);
    png_set_IHDR(png, info, 1, 1, 8, PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    if (density)
        png_set_pHYs(png, info, density->x, density->y, density->unit);
    png_write_info(png, info);
    unsigned char row[3] = { 10, 20, 30 };
    png_write_row(png, row);
    png_write_end(png, info);
    png_destroy_write_struct(&png, &info);
    return std::fclose(file) == 0;
}

}

TEST(PngResolution, TheDensityIsReadOnlyWhenStatedInDotsPerMetre)
{
    TemporaryDirectory folder;
    struct Case {
        const char* name;
        std::optional<StatedDensity> density;
        std::optional<PngResolution> resolution;
    };
    const Case cases[] = {
        { "144 dpi", StatedDensity { 5669, 5669, PNG_RESOLUTION_METER }, PngResolution { 5669 * 0.0254, 5669 * 0.0254 } },
        { "unequal axes", StatedDensity { 2835, 8504, PNG_RESOLUTION_METER }, PngResolution { 2835 * 0.0254, 8504 * 0.0254 } },
        { "zero", StatedDensity { 0, 0, PNG_RESOLUTION_METER }, PngResolution { 0, 0 } },
        { "an aspect ratio only", StatedDensity { 2, 1, PNG_RESOLUTION_UNKNOWN }, std::nullopt },
        { "no pHYs", std::nullopt, std::nullopt },
    };
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        const auto path = folder / "picture.png";
        ASSERT_TRUE(writeOnePixel(path, testCase.density));
        EXPECT_EQ(PngResolution::read(path), testCase.resolution);
    }

    QImage picture(3, 3, imagePixelFormat);
    picture.fill(Qt::white);
    const auto encoded = PngEncoder::encoded(picture, { 216, 216, std::nullopt });
    ASSERT_TRUE(encoded);
    test::writeFile(folder / "encoded.png", *encoded);
    const auto read = PngResolution::read(folder / "encoded.png");
    ASSERT_TRUE(read);
    EXPECT_NEAR(read->dpiWidth, 216, 0.01);
}

TEST(PngResolution, AFileThatIsNoPngStatesNothing)
{
    TemporaryDirectory folder;
    test::writeFile(folder / "text.png", "not a picture at all");
    test::writeFile(folder / "truncated.png", std::string("\x89PNG\r\n\x1a\n\0\0\0\x0dIHDR", 16));
    EXPECT_EQ(PngResolution::read(folder / "text.png"), std::nullopt);
    EXPECT_EQ(PngResolution::read(folder / "truncated.png"), std::nullopt);
    EXPECT_EQ(PngResolution::read(folder / "missing.png"), std::nullopt);
}

}
