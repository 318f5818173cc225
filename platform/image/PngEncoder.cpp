#include "platform/image/PngEncoder.h"

#include "platform/image/AlphaBounds.h"
#include "platform/image/ImageFormat.h"
#include "platform/image/PngSupport.h"

#include <csetjmp>
#include <new>
#include <png.h>
#include <vector>

namespace kestrovane {

namespace {

constexpr int compressionLevel = 3;

void convertRow(const QRgb* source, int width, bool opaque, unsigned char* row)
{
    if (opaque) {
        for (int x = 0; x < width; ++x, row += 3) {
            const QRgb pixel = source[x];
            row[0] = static_cast<unsigned char>(qRed(pixel));
            row[1] = static_cast<unsigned char>(qGreen(pixel));
            row[2] = static_cast<unsigned char>(qBlue(pixel));
        }
        return;
    }
    for (int x = 0; x < width; ++x, row += 4) {
        const QRgb pixel = qUnpremultiply(source[x]);
        row[0] = static_cast<unsigned char>(qRed(pixel));
        row[1] = static_cast<unsigned char>(qGreen(pixel));
        row[2] = static_cast<unsigned char>(qBlue(pixel));
        row[3] = static_cast<unsigned char>(qAlpha(pixel));
    }
}

// libpng reports errors by jumping back to the setjmp of the call that is running; nothing with a
// destructor may live between that setjmp and the jump, so the steps are plain functions over this
// record, and every buffer is made outside them.
struct PngEncoding {
    png_structp png = nullptr;
    png_infop info = nullptr;
    const QImage* image = nullptr;
    bool opaque = true;
    int dotsPerMeterX = 1;
    int dotsPerMeterY = 1;
    std::string* output = nullptr;
    unsigned char* row = nullptr;

    PngEncoding() = default;
    PngEncoding(const PngEncoding&) = delete;
    PngEncoding& operator=(const PngEncoding&) = delete;
    ~PngEncoding() { png_destroy_write_struct(&png, info ? &info : nullptr); }
};

void appendOutput(png_structp png, png_bytep bytes, png_size_t count)
{
    auto* output = static_cast<std::string*>(png_get_io_ptr(png));
    bool appended = true;
    try {
        output->append(reinterpret_cast<const char*>(bytes), count);
    } catch (const std::bad_alloc&) {
        appended = false;
    }
    if (!appended)
        png_error(png, "out of memory");
}

void flushNothing(png_structp) { }

// Kept out of line, so that none of its locals lives in the frame that the jump returns to.
[[gnu::noinline]] void writeSteps(PngEncoding& encoding)
{
    const QImage& image = *encoding.image;
    png_set_write_fn(encoding.png, encoding.output, appendOutput, flushNothing);
    png_set_IHDR(encoding.png, encoding.info, static_cast<png_uint_32>(image.width()), static_cast<png_uint_32>(image.height()), 8,
        encoding.opaque ? PNG_COLOR_TYPE_RGB : PNG_COLOR_TYPE_RGB_ALPHA, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_set_pHYs(encoding.png, encoding.info, static_cast<png_uint_32>(encoding.dotsPerMeterX), static_cast<png_uint_32>(encoding.dotsPerMeterY),
        PNG_RESOLUTION_METER);
    png_set_compression_level(encoding.png, compressionLevel);
    png_set_filter(encoding.png, PNG_FILTER_TYPE_BASE, PNG_FILTER_UP);
    png_write_info(encoding.png, encoding.info);
    for (int y = 0; y < image.height(); ++y) {
        convertRow(reinterpret_cast<const QRgb*>(image.constScanLine(y)), image.width(), encoding.opaque, encoding.row);
        png_write_row(encoding.png, encoding.row);
    }
    png_write_end(encoding.png, encoding.info);
}

bool write(PngEncoding& encoding)
{
    if (setjmp(png_jmpbuf(encoding.png)))
        return false;
    writeSteps(encoding);
    return true;
}

}

std::optional<std::string> PngEncoder::encoded(const QImage& source, const ImageDestinationProperties& properties)
{
    const QImage image = inImagePixelFormat(source);
    if (image.isNull())
        return std::nullopt;
    PngEncoding encoding;
    encoding.png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, pngSupport::ignoreWarning);
    encoding.info = encoding.png ? png_create_info_struct(encoding.png) : nullptr;
    if (!encoding.info)
        return std::nullopt;
    encoding.image = &image;
    encoding.opaque = isFullyOpaque(image);
    encoding.dotsPerMeterX = ImageFileDestination::dotsPerMeter(properties.dpiWidth);
    encoding.dotsPerMeterY = ImageFileDestination::dotsPerMeter(properties.dpiHeight);
    std::string output;
    std::vector<unsigned char> row;
    try {
        row.resize(std::size_t(image.width()) * 4);
        // Screen pictures compress to a few percent of their pixels.
        output.reserve(std::size_t(image.width()) * std::size_t(image.height()) / 16);
    } catch (const std::bad_alloc&) {
        return std::nullopt;
    }
    encoding.output = &output;
    encoding.row = row.data();
    if (!write(encoding))
        return std::nullopt;
    return output;
}

}
