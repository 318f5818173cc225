#include "platform/image/BoundedImageDecoder.h"
#include "platform/image/ImageDecodeError.h"
#include "platform/image/ImageThumbnail.h"
#include "tests/support/TemporaryDirectory.h"

#include <gtest/gtest.h>

#include <QBuffer>
#include <QImageWriter>

#include <cstdio>
#include <fstream>
#include <functional>
#include <png.h>
#include <sys/stat.h>
#include <vector>

namespace boundedImageDecoderTests {

using namespace kestrovane;
using kestrovane::test::TemporaryDirectory;

namespace {

struct PngOptions {
    bool interlaced = false;
    // The bytes of an eXIf chunk, TIFF-structured.
    std::vector<unsigned char> exif;
};

// Writes an RGBA PNG with libpng, row by row, so that tests can make files Qt's writer does not make
// (interlaced ones, an orientation chunk) and large ones without holding the whole picture.
void writePng(const std::filesystem::path& path, int width, int height, const std::function<void(int y, unsigned char* row)>& fill,
    const PngOptions& options = {})
{
    FILE* file = std::fopen(path.c_str(), "wb");
    ASSERT_TRUE(file);
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    png_init_io(png, file);
    png_set_compression_level(png, 1);
    png_set_IHDR(png, info, static_cast<png_uint_32>(width), static_cast<png_uint_32>(height), 8, PNG_COLOR_TYPE_RGBA,
        options.interlaced ? PNG_INTERLACE_ADAM7 : PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    if (!options.exif.empty())
        png_set_eXIf_1(png, info, static_cast<png_uint_32>(options.exif.size()), const_cast<png_bytep>(options.exif.data()));
    png_write_info(png, info);
    std::vector<unsigned char> row(static_cast<std::size_t>(width) * 4);
    const int passes = options.interlaced ? png_set_interlace_handling(png) : 1;
    for (int pass = 0; pass < passes; ++pass) {
        for (int y = 0; y < height; ++y) {
            fill(y, row.data());
            png_write_row(png, row.data());
        }
    }
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    std::fclose(file);
}

// Opaque quadrants: red, green above; blue, white below.
void quadrants(int width, int height, int y, unsigned char* row)
{
    for (int x = 0; x < width; ++x) {
        const bool right = x >= width / 2;
        const bool lower = y >= height / 2;
        const unsigned char colours[4][3] = { { 255, 0, 0 }, { 0, 255, 0 }, { 0, 0, 255 }, { 255, 255, 255 } };
        const auto& colour = colours[(lower ? 2 : 0) + (right ? 1 : 0)];
        row[x * 4 + 0] = colour[0];
        row[x * 4 + 1] = colour[1];
        row[x * 4 + 2] = colour[2];
        row[x * 4 + 3] = 255;
    }
}

// A little-endian TIFF block whose first directory holds only the orientation tag.
std::vector<unsigned char> exifWithOrientation(int value)
{
    return { 'I', 'I', 42, 0, 8, 0, 0, 0, 1, 0, 0x12, 0x01, 3, 0, 1, 0, 0, 0, static_cast<unsigned char>(value), 0, 0, 0, 0, 0, 0, 0 };
}

QRgb pixelAt(const QImage& image, int x, int y) { return image.pixel(x, y); }

void writeBytes(const std::filesystem::path& path, const std::string& bytes)
{
    std::ofstream(path, std::ios::binary) << bytes;
}

}

TEST(BoundedImageDecoderTests, TheBoundedSizeKeepsTheProportionAndNeverEnlarges)
{
    struct Case {
        const char* name;
        QSize size;
        int bound;
        QSize expected;
    };
    const Case cases[] = {
        { "wide, reduced to the bound", { 20000, 1000 }, 8192, { 8192, 410 } },
        { "tall, reduced to the bound", { 1000, 4000 }, 1280, { 320, 1280 } },
        { "smaller than the bound", { 4000, 3000 }, 8192, { 4000, 3000 } },
        { "exactly the bound", { 8192, 10 }, 8192, { 8192, 10 } },
        { "a thin side never reaches zero", { 100000, 1 }, 100, { 100, 1 } },
        { "one pixel", { 1, 1 }, 1, { 1, 1 } },
        { "no width", { 0, 10 }, 100, {} },
        { "negative height", { 10, -5 }, 100, {} },
        { "no bound", { 10, 10 }, 0, {} },
    };
    for (const auto& entry : cases) {
        SCOPED_TRACE(entry.name);
        EXPECT_EQ(BoundedImageDecoder::boundedSize(entry.size, entry.bound), entry.expected);
    }
}

TEST(BoundedImageDecoderTests, PngRowsAreAveragedIntoTheBoundedPicture)
{
    TemporaryDirectory folder;
    const auto path = folder / "quadrants.png";
    writePng(path, 400, 200, [](int y, unsigned char* row) { quadrants(400, 200, y, row); });
    EXPECT_EQ(BoundedImageDecoder::headerPixelSize(path), QSize(400, 200));

    auto image = BoundedImageDecoder::decode(path, 100);
    ASSERT_TRUE(image);
    EXPECT_EQ(image->size(), QSize(100, 50));
    EXPECT_EQ(image->format(), QImage::Format_ARGB32_Premultiplied);
    EXPECT_EQ(pixelAt(*image, 10, 10), qRgba(255, 0, 0, 255));
    EXPECT_EQ(pixelAt(*image, 90, 10), qRgba(0, 255, 0, 255));
    EXPECT_EQ(pixelAt(*image, 10, 40), qRgba(0, 0, 255, 255));
    EXPECT_EQ(pixelAt(*image, 90, 40), qRgba(255, 255, 255, 255));

    auto full = BoundedImageDecoder::decode(path, 8192);
    ASSERT_TRUE(full);
    EXPECT_EQ(full->size(), QSize(400, 200)) << "a picture within the bound keeps its size";
}

TEST(BoundedImageDecoderTests, TransparentPixelsDoNotDarkenTheColourTheyAreAveragedWith)
{
    TemporaryDirectory folder;
    const auto path = folder / "checker.png";
    // Columns alternate between opaque red and fully transparent black.
    writePng(path, 4, 2, [](int, unsigned char* row) {
        for (int x = 0; x < 4; ++x) {
            const bool red = x % 2 == 0;
            row[x * 4 + 0] = red ? 255 : 0;
            row[x * 4 + 1] = 0;
            row[x * 4 + 2] = 0;
            row[x * 4 + 3] = red ? 255 : 0;
        }
    });
    auto image = BoundedImageDecoder::decode(path, 2);
    ASSERT_TRUE(image);
    ASSERT_EQ(image->size(), QSize(2, 1));
    const QColor colour = image->pixelColor(0, 0);
    EXPECT_EQ(colour.alpha(), 128);
    EXPECT_EQ(colour.red(), 255) << "straight red stays full once unpremultiplied";
    EXPECT_EQ(colour.green(), 0);
}

TEST(BoundedImageDecoderTests, OrientationIsAppliedAfterTheReduction)
{
    TemporaryDirectory folder;
    struct Case {
        const char* name;
        int orientation;
        QSize size;
        // Where the stored top-left (red) quadrant ends up, as a pixel of the result.
        QPoint red;
    };
    const Case cases[] = {
        { "as stored", 1, { 100, 50 }, { 10, 10 } },
        { "turned a quarter clockwise", 6, { 50, 100 }, { 40, 10 } },
        { "turned half way", 3, { 100, 50 }, { 90, 40 } },
        { "mirrored", 2, { 100, 50 }, { 90, 10 } },
        { "turned a quarter anticlockwise", 8, { 50, 100 }, { 10, 90 } },
    };
    for (const auto& entry : cases) {
        SCOPED_TRACE(entry.name);
        const auto path = folder / (std::to_string(entry.orientation) + ".png");
        writePng(path, 400, 200, [](int y, unsigned char* row) { quadrants(400, 200, y, row); }, { false, exifWithOrientation(entry.orientation) });
        auto image = BoundedImageDecoder::decode(path, 100);
        ASSERT_TRUE(image);
        EXPECT_EQ(image->size(), entry.size);
        EXPECT_EQ(pixelAt(*image, entry.red.x(), entry.red.y()), qRgba(255, 0, 0, 255));
    }
}

TEST(BoundedImageDecoderTests, InterlacedPngAndOtherFormatsDecodeThroughTheReaderWithinTheTargetsMemory)
{
    TemporaryDirectory folder;
    const auto interlaced = folder / "interlaced.png";
    writePng(interlaced, 400, 200, [](int y, unsigned char* row) { quadrants(400, 200, y, row); }, { true, {} });
    auto fromInterlaced = BoundedImageDecoder::decode(interlaced, 8192);
    ASSERT_TRUE(fromInterlaced);
    EXPECT_EQ(fromInterlaced->size(), QSize(400, 200));
    EXPECT_EQ(pixelAt(*fromInterlaced, 390, 190), qRgba(255, 255, 255, 255));

    QImage picture(1200, 800, QImage::Format_RGB32);
    picture.fill(Qt::blue);
    const auto bitmap = folder / "picture.bmp";
    ASSERT_TRUE(picture.save(QString::fromStdString(bitmap.string()), "BMP"));
    auto fitting = BoundedImageDecoder::decode(bitmap, 1200);
    ASSERT_TRUE(fitting);
    EXPECT_EQ(fitting->size(), QSize(1200, 800));
    // A bitmap far above its bound would have to be decoded whole first.
    EXPECT_FALSE(BoundedImageDecoder::decode(bitmap, 20));
}

TEST(BoundedImageDecoderTests, JpegIsReducedByTheDecoderAndTurnedByItsOrientation)
{
    TemporaryDirectory folder;
    QImage picture(800, 400, QImage::Format_RGB32);
    picture.fill(Qt::white);
    for (int y = 0; y < 200; ++y)
        for (int x = 0; x < 400; ++x)
            picture.setPixel(x, y, qRgb(255, 0, 0));
    const auto upright = folder / "upright.jpg";
    ASSERT_TRUE(picture.save(QString::fromStdString(upright.string()), "JPEG", 95));
    auto image = BoundedImageDecoder::decode(upright, 200);
    ASSERT_TRUE(image);
    EXPECT_EQ(image->size(), QSize(200, 100));
    EXPECT_GT(qRed(pixelAt(*image, 20, 20)), 230);
    EXPECT_LT(qGreen(pixelAt(*image, 20, 20)), 30);

    // The orientation as cameras store it: an EXIF segment right after the start of the image.
    std::string bytes;
    {
        std::ifstream in(upright, std::ios::binary);
        bytes.assign(std::istreambuf_iterator<char>(in), {});
    }
    const auto tiff = exifWithOrientation(6);
    std::string segment = "Exif";
    segment.append(2, '\0');
    segment.append(tiff.begin(), tiff.end());
    const std::size_t length = segment.size() + 2;
    segment.insert(0, std::string { char(0xFF), char(0xE1), char(length >> 8), char(length & 0xFF) });
    const auto turned = folder / "turned.jpg";
    writeBytes(turned, bytes.substr(0, 2) + segment + bytes.substr(2));
    EXPECT_EQ(BoundedImageDecoder::headerPixelSize(turned), QSize(800, 400)) << "the header gives the stored size";
    auto turnedImage = BoundedImageDecoder::decode(turned, 200);
    ASSERT_TRUE(turnedImage);
    EXPECT_EQ(turnedImage->size(), QSize(100, 200));
    // The stored top-left quadrant is now at the top right.
    EXPECT_GT(qRed(pixelAt(*turnedImage, 80, 20)), 230);
    EXPECT_LT(qGreen(pixelAt(*turnedImage, 80, 20)), 30);
}

TEST(BoundedImageDecoderTests, FilesThatAreNoUsablePictureGiveNone)
{
    TemporaryDirectory folder;
    const auto whole = folder / "whole.png";
    writePng(whole, 300, 300, [](int y, unsigned char* row) { quadrants(300, 300, y, row); });
    std::string bytes;
    {
        std::ifstream in(whole, std::ios::binary);
        bytes.assign(std::istreambuf_iterator<char>(in), {});
    }
    writeBytes(folder / "truncated.png", bytes.substr(0, bytes.size() / 2));
    writeBytes(folder / "empty.png", "");
    writeBytes(folder / "text.png", "not a picture at all");
    std::filesystem::create_directory(folder / "folder.png");
    ASSERT_EQ(::mkfifo((folder / "fifo.png").c_str(), 0600), 0);
    // A header that claims an enormous picture over a few bytes of data.
    std::string claim = bytes.substr(0, 33);
    claim[16] = 0, claim[17] = 0, claim[18] = char(0xEA), claim[19] = 0x60;
    claim[20] = 0, claim[21] = 0, claim[22] = char(0xEA), claim[23] = 0x60;
    writeBytes(folder / "claim.png", claim + bytes.substr(33, 200));

    // The same over a JPEG: a real small one whose frame claims 65,500 x 65,500 pixels.
    {
        QImage small(16, 16, QImage::Format_RGB32);
        small.fill(Qt::blue);
        QByteArray jpeg;
        QBuffer buffer(&jpeg);
        buffer.open(QIODevice::WriteOnly);
        ASSERT_TRUE(small.save(&buffer, "JPEG", 90));
        std::string claimed = jpeg.toStdString();
        const auto frame = claimed.find("\xFF\xC0");
        ASSERT_NE(frame, std::string::npos);
        for (const std::size_t at : { frame + 5, frame + 7 })
            claimed[at] = char(0xFF), claimed[at + 1] = char(0xDC);
        writeBytes(folder / "claim.jpg", claimed);
        writeBytes(folder / "small.jpg", jpeg.toStdString());
    }

    struct Case {
        const char* name;
        // Readable as far as its header goes, which is all the quick check reads.
        bool looksReadable;
    };
    const Case cases[] = {
        { "truncated.png", true }, { "claim.png", true }, { "claim.jpg", true }, { "empty.png", false }, { "text.png", false },
        { "folder.png", false }, { "fifo.png", false }, { "missing.png", false },
    };
    for (const auto& entry : cases) {
        SCOPED_TRACE(entry.name);
        EXPECT_FALSE(BoundedImageDecoder::decode(folder / entry.name, 512));
        EXPECT_EQ(ImageThumbnail::isReadableSourceImageFile(folder / entry.name), entry.looksReadable);
    }
    EXPECT_EQ(BoundedImageDecoder::headerPixelSize(folder / "claim.jpg"), QSize(65500, 65500));
    const auto small = BoundedImageDecoder::decode(folder / "small.jpg", 512);
    ASSERT_TRUE(small) << "the same JPEG with its own size";
    EXPECT_EQ(small->size(), QSize(16, 16));
    EXPECT_FALSE(BoundedImageDecoder::headerPixelSize(folder / "text.png"));
    EXPECT_FALSE(BoundedImageDecoder::decode(whole, 0));
    EXPECT_TRUE(ImageThumbnail::isReadableSourceImageFile(whole));
    // The whole picture at the size its header gives, and none where there is no such picture.
    const auto decodedWhole = BoundedImageDecoder::decodeWhole(whole);
    ASSERT_TRUE(decodedWhole);
    EXPECT_EQ(decodedWhole->size(), QSize(300, 300));
    for (const char* name : { "truncated.png", "empty.png", "text.png", "missing.png" }) {
        SCOPED_TRACE(name);
        EXPECT_FALSE(BoundedImageDecoder::decodeWhole(folder / name));
    }
}

TEST(BoundedImageDecoderTests, AThumbnailFitsItsLongerSideTruncatedAndNeverEnlarged)
{
    struct Case {
        QSize size;
        QSize thumbnail;
    };
    const Case cases[] = {
        { { 4000, 1000 }, { 1280, 320 } },
        { { 3000, 2000 }, { 1280, 853 } },
        { { 400, 300 }, { 400, 300 } },
        { { 5000, 1 }, { 1280, 1 } },
        { { 1, 5000 }, { 1, 1280 } },
    };
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.size.width());
        QImage picture(testCase.size, QImage::Format_RGB32);
        picture.fill(Qt::red);
        auto thumbnail = ImageThumbnail::makeThumbnail(picture, 1280);
        ASSERT_TRUE(thumbnail);
        EXPECT_EQ(thumbnail->size(), testCase.thumbnail);
        EXPECT_EQ(thumbnail->format(), QImage::Format_ARGB32_Premultiplied);
        EXPECT_EQ(thumbnail->pixel(thumbnail->width() / 2, thumbnail->height() / 2), qRgba(255, 0, 0, 255));
        // Without a usable file the picture itself is reduced.
        EXPECT_EQ(ImageThumbnail::makeThumbnail(picture, std::filesystem::path("/nowhere/missing.png"), 1280).size(), testCase.thumbnail);
    }
    QImage small(30, 20, QImage::Format_ARGB32_Premultiplied);
    EXPECT_FALSE(ImageThumbnail::makeThumbnail(QImage(), 1280));
    EXPECT_FALSE(ImageThumbnail::makeThumbnail(small, 0));
    EXPECT_EQ(ImageThumbnail::makeThumbnail(small, std::nullopt, 0).size(), QSize(30, 20)) << "the picture itself when nothing else can be made";
}

TEST(BoundedImageDecoderTests, AThumbnailOfAFileIsMadeFromItsWholePictureTurnedUpright)
{
    TemporaryDirectory folder;
    const auto path = folder / "6.png";
    writePng(path, 400, 200, [](int y, unsigned char* row) { quadrants(400, 200, y, row); }, { false, exifWithOrientation(6) });
    // The picture in memory stands for something else: the file wins.
    QImage unrelated(50, 50, QImage::Format_RGB32);
    unrelated.fill(Qt::black);
    const QImage thumbnail = ImageThumbnail::makeThumbnail(unrelated, path, 100);
    EXPECT_EQ(thumbnail.size(), QSize(50, 100));
    // Turned a quarter clockwise: the stored top-left (red) quadrant is at the top right.
    EXPECT_EQ(pixelAt(thumbnail, 40, 10), qRgba(255, 0, 0, 255));
}

}

namespace kestrovane::boundedImageDecoderJpegFloorTests {

// The floor only refuses what cannot be: real JPEGs, down to the most compressible a picture can be
// (one colour at the lowest quality), hold at least as many bytes as their frame asks.
TEST(BoundedImageDecoderTests, EveryRealJpegHoldsTheDataItsFrameClaims)
{
    test::TemporaryDirectory folder;
    struct Case {
        const char* name;
        QSize size;
        int quality;
    };
    const std::vector<Case> cases = {
        { "a small picture", { 16, 16 }, 90 },
        { "one colour at the lowest quality", { 4000, 3000 }, 1 },
        { "a tall strip", { 8, 6000 }, 1 },
    };
    for (const auto& entry : cases) {
        SCOPED_TRACE(entry.name);
        QImage picture(entry.size, QImage::Format_RGB32);
        picture.fill(Qt::white);
        const auto file = folder / "picture.jpg";
        ASSERT_TRUE(picture.save(QString::fromStdString(file.string()), "JPEG", entry.quality));
        const auto decoded = BoundedImageDecoder::decode(file, 256);
        ASSERT_TRUE(decoded);
        EXPECT_EQ(decoded->size(), BoundedImageDecoder::boundedSize(entry.size, 256));
        EXPECT_EQ(qRed(decoded->pixel(decoded->width() / 2, decoded->height() / 2)), 255) << "white, not a grey fill";
    }
}

namespace {

std::string jpegBytes(const QImage& picture, bool progressive)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, "jpeg");
    writer.setProgressiveScanWrite(progressive);
    writer.setQuality(90);
    EXPECT_TRUE(writer.write(picture));
    return bytes.toStdString();
}

QImage noise(QSize size)
{
    QImage picture(size, QImage::Format_RGB32);
    std::uint32_t state = 7;
    for (int y = 0; y < size.height(); ++y) {
        for (int x = 0; x < size.width(); ++x) {
            state = state * 1664525u + 1013904223u;
            picture.setPixel(x, y, state | 0xFF000000u);
        }
    }
    return picture;
}

std::optional<ImageDecodeError> decodeError(const std::filesystem::path& file)
{
    try {
        BoundedImageDecoder::decodeChecked(file, 512);
    } catch (const ImageDecodeError& error) {
        return error;
    }
    return std::nullopt;
}

}

TEST(BoundedImageDecoderTests, ARefusedPictureSaysWhyWithTheSizeItClaims)
{
    using boundedImageDecoderTests::writeBytes;
    using boundedImageDecoderTests::writePng;
    test::TemporaryDirectory folder;
    const std::string baseline = jpegBytes(noise({ 320, 240 }), false);
    const std::string progressive = jpegBytes(noise({ 320, 240 }), true);
    std::string claimed = baseline;
    const auto frame = claimed.find("\xFF\xC0");
    ASSERT_NE(frame, std::string::npos);
    for (const std::size_t at : { frame + 5, frame + 7 })
        claimed[at] = char(0xFF), claimed[at + 1] = char(0xDC);
    writeBytes(folder / "whole.jpg", baseline);
    writeBytes(folder / "progressive.jpg", progressive);
    writeBytes(folder / "cut.jpg", baseline.substr(0, baseline.size() / 3));
    writeBytes(folder / "cut-progressive.jpg", progressive.substr(0, progressive.size() * 2 / 3));
    writeBytes(folder / "claim.jpg", claimed);
    writeBytes(folder / "text.jpg", "not a picture at all");
    // A PNG header of 1 x 100,000,000 pixels, beyond the PNG library's own limit on rows.
    writePng(folder / "small.png", 1, 1, [](int, unsigned char* row) { row[0] = row[1] = row[2] = row[3] = 255; });
    std::string tall;
    {
        std::ifstream in(folder / "small.png", std::ios::binary);
        tall.assign(std::istreambuf_iterator<char>(in), {});
    }
    tall[20] = char(0x05), tall[21] = char(0xF5), tall[22] = char(0xE1), tall[23] = 0x00;
    writeBytes(folder / "tall.png", tall);

    using Code = ImageDecodeError::Code;
    struct Case {
        const char* name;
        std::optional<Code> code;
        QSize claimed;
    };
    const std::vector<Case> cases = {
        { "whole.jpg", std::nullopt, {} },
        { "progressive.jpg", std::nullopt, {} },
        { "cut.jpg", Code::incomplete, { 320, 240 } },
        { "cut-progressive.jpg", Code::incomplete, { 320, 240 } },
        { "claim.jpg", Code::tooLarge, { 65500, 65500 } },
        { "tall.png", Code::tooLarge, { 1, 100'000'000 } },
        { "text.jpg", Code::notAPicture, {} },
        { "missing.jpg", Code::notAPicture, {} },
    };
    for (const auto& entry : cases) {
        SCOPED_TRACE(entry.name);
        const auto error = decodeError(folder / entry.name);
        ASSERT_EQ(error.has_value(), entry.code.has_value()) << (error ? error->what() : "decoded");
        if (!error)
            continue;
        EXPECT_EQ(error->imageCode(), *entry.code);
        EXPECT_EQ(error->claimedSize(), entry.claimed);
        EXPECT_FALSE(BoundedImageDecoder::decode(folder / entry.name, 512));
    }
    EXPECT_EQ(BoundedImageDecoder::headerPixelSize(folder / "tall.png"), QSize(1, 100'000'000));
}

}
