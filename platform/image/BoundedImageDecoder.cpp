#include "platform/image/BoundedImageDecoder.h"

#include "platform/image/ImageDecodeError.h"
#include "platform/image/ImageEncoding.h"
#include "platform/image/ImageFileReader.h"
#include "platform/image/ImageOrientation.h"
#include "platform/image/JpegFrame.h"
#include "platform/image/PngSupport.h"
#include "platform/log/Log.h"

#include <QFile>
#include <QImageReader>
#include <algorithm>
#include <array>
#include <cmath>
#include <csetjmp>
#include <cstdint>
#include <cstdio>
#include <limits>
#include <png.h>
#include <stdexcept>
#include <string_view>
#include <unistd.h>
#include <vector>

namespace kestrovane::BoundedImageDecoder {

namespace {

const Log& boundedImageDecoderLog()
{
    static const Log instance("BoundedImageDecoder");
    return instance;
}

[[noreturn]] void refuse(const std::filesystem::path& file, const char* reason, ImageDecodeError error)
{
    boundedImageDecoderLog().error("Picture not decoded", { publicField("reason", reason), privateField("path", file.string()) });
    throw error;
}

// The size of a PNG as its header states it, read here because the library refuses to read a header
// whose size is above its own limits, which is just when the size is what a refusal must name.
std::optional<QSize> pngHeaderSize(int descriptor)
{
    std::array<unsigned char, 24> header {};
    if (::pread(descriptor, header.data(), header.size(), 0) != static_cast<ssize_t>(header.size()))
        return std::nullopt;
    if (png_sig_cmp(header.data(), 0, 8) != 0 || std::string_view(reinterpret_cast<const char*>(header.data()) + 12, 4) != "IHDR")
        return std::nullopt;
    auto side = [&](std::size_t at) {
        const std::uint64_t value = (std::uint64_t { header[at] } << 24) | (std::uint64_t { header[at + 1] } << 16)
            | (std::uint64_t { header[at + 2] } << 8) | header[at + 3];
        return static_cast<int>(std::min<std::uint64_t>(value, std::numeric_limits<int>::max()));
    };
    const QSize size(side(16), side(20));
    if (size.isEmpty())
        return std::nullopt;
    return size;
}

// The limits every picture is held to, whatever the caller's bound.
void requireDecodableSize(const std::filesystem::path& file, QSize size, const std::string& format)
{
    const std::int64_t longer = std::max(size.width(), size.height());
    if (longer > ImageDecodeError::largestSide || std::int64_t { size.width() } * size.height() > ImageDecodeError::largestPixelCount)
        refuse(file, "picture too large", ImageDecodeError(ImageDecodeError::Code::tooLarge, size, format));
}

// Streaming reads no more than the rows in flight, so the file's length does not bound memory.
constexpr std::uint64_t anyLength = std::numeric_limits<std::uint64_t>::max();

bool startsWithPngSignature(int descriptor)
{
    std::array<unsigned char, 8> signature {};
    const ssize_t count = ::pread(descriptor, signature.data(), signature.size(), 0);
    return count == static_cast<ssize_t>(signature.size()) && png_sig_cmp(signature.data(), 0, signature.size()) == 0;
}

// How an EXIF orientation value turns the stored picture upright: mirrored first, then turned clockwise.
struct Orientation {
    int degrees = 0;
    bool flipHorizontally = false;
    bool flipVertically = false;
};

Orientation orientationForExifValue(int value)
{
    switch (value) {
    case 2: return { 0, true, false };
    case 3: return { 180, false, false };
    case 4: return { 0, false, true };
    case 5: return { 270, true, false };
    case 6: return { 90, false, false };
    case 7: return { 90, true, false };
    case 8: return { 270, false, false };
    default: return {};
    }
}

// The orientation tag of a TIFF-structured EXIF block's first directory, as PNG's eXIf chunk stores it
// (no "Exif" prefix); 1 (as stored) when it is missing or the block is damaged.
int exifOrientationValue(const unsigned char* data, std::size_t size)
{
    if (size < 8)
        return 1;
    const bool little = data[0] == 'I' && data[1] == 'I';
    if (!little && !(data[0] == 'M' && data[1] == 'M'))
        return 1;
    auto read16 = [&](std::size_t at) -> std::uint32_t {
        return little ? data[at] | (data[at + 1] << 8) : (data[at] << 8) | data[at + 1];
    };
    auto read32 = [&](std::size_t at) -> std::uint32_t {
        return little ? read16(at) | (read16(at + 2) << 16) : (read16(at) << 16) | read16(at + 2);
    };
    const std::uint32_t directory = read32(4);
    if (directory > size - 2)
        return 1;
    const std::uint32_t entries = read16(directory);
    for (std::uint32_t entry = 0; entry < entries; ++entry) {
        const std::size_t at = directory + 2 + std::size_t { entry } * 12;
        if (at + 12 > size)
            return 1;
        constexpr std::uint32_t orientationTag = 0x0112;
        constexpr std::uint32_t shortType = 3;
        if (read16(at) == orientationTag && read16(at + 2) == shortType)
            return static_cast<int>(read16(at + 8));
    }
    return 1;
}

std::optional<QImage> oriented(QImage image, Orientation orientation)
{
    if (orientation.degrees == 0 && !orientation.flipHorizontally && !orientation.flipVertically)
        return image;
    return orientedImage(image, orientation.degrees, orientation.flipHorizontally, orientation.flipVertically);
}

// Sums of premultiplied samples for one row of target cells; each source pixel falls wholly into the
// cell its position maps to, so every cell averages the source pixels of its area.
class AreaAveragingTarget {
public:
    AreaAveragingTarget(QSize source, QSize target)
        : m_source(source)
        , m_image(target, QImage::Format_ARGB32_Premultiplied)
        , m_sums(static_cast<std::size_t>(target.width()) * 4)
        , m_counts(static_cast<std::size_t>(target.width()))
        , m_cellOfColumn(static_cast<std::size_t>(source.width()))
    {
        for (int x = 0; x < source.width(); ++x)
            m_cellOfColumn[static_cast<std::size_t>(x)] = cellOf(x, source.width(), target.width());
    }

    bool isAllocated() const { return !m_image.isNull(); }

    // One row of straight RGBA bytes, rows in order from the top.
    void add(const unsigned char* row, int y)
    {
        const int cellRow = cellOf(y, m_source.height(), m_image.height());
        if (cellRow != m_currentRow) {
            emitRow();
            m_currentRow = cellRow;
        }
        for (int x = 0; x < m_source.width(); ++x) {
            const unsigned char* pixel = row + std::size_t { 4 } * static_cast<std::size_t>(x);
            const std::uint64_t alpha = pixel[3];
            const std::size_t cell = static_cast<std::size_t>(m_cellOfColumn[static_cast<std::size_t>(x)]);
            std::uint64_t* sums = &m_sums[cell * 4];
            sums[0] += pixel[0] * alpha;
            sums[1] += pixel[1] * alpha;
            sums[2] += pixel[2] * alpha;
            sums[3] += alpha;
            ++m_counts[cell];
        }
    }

    QImage finish()
    {
        emitRow();
        return std::move(m_image);
    }

private:
    static int cellOf(int index, int sourceLength, int targetLength)
    {
        return static_cast<int>(std::int64_t { index } * targetLength / sourceLength);
    }

    void emitRow()
    {
        if (m_currentRow < 0)
            return;
        auto* line = reinterpret_cast<QRgb*>(m_image.scanLine(m_currentRow));
        for (int x = 0; x < m_image.width(); ++x) {
            const std::size_t cell = static_cast<std::size_t>(x);
            const std::uint64_t count = std::max<std::uint64_t>(m_counts[cell], 1);
            const std::uint64_t* sums = &m_sums[cell * 4];
            // Colours are premultiplied: the sums hold colour × alpha, so they divide by 255 as well.
            const std::uint64_t colourDivisor = count * 255;
            auto colour = [&](std::uint64_t sum) { return static_cast<int>((sum + colourDivisor / 2) / colourDivisor); };
            line[x] = qRgba(colour(sums[0]), colour(sums[1]), colour(sums[2]), static_cast<int>((sums[3] + count / 2) / count));
        }
        std::fill(m_sums.begin(), m_sums.end(), 0);
        std::fill(m_counts.begin(), m_counts.end(), 0);
    }

    QSize m_source;
    QImage m_image;
    std::vector<std::uint64_t> m_sums;
    std::vector<std::uint64_t> m_counts;
    std::vector<int> m_cellOfColumn;
    int m_currentRow = -1;
};

// libpng reports errors by jumping back to the setjmp of the call that is running; nothing with a
// destructor may live between that setjmp and the jump, so each step is a plain function over this
// record, and every buffer is made outside them.
struct PngDecoding {
    png_structp png = nullptr;
    png_infop info = nullptr;
    FILE* file = nullptr;
    png_uint_32 width = 0;
    png_uint_32 height = 0;
    bool interlaced = false;
    int exifOrientation = 1;

    PngDecoding() = default;
    PngDecoding(const PngDecoding&) = delete;
    PngDecoding& operator=(const PngDecoding&) = delete;
    ~PngDecoding()
    {
        png_destroy_read_struct(&png, info ? &info : nullptr, nullptr);
        if (file)
            std::fclose(file);
    }
};

// Kept out of line, so that none of its locals lives in the frame that the jump returns to.
[[gnu::noinline]] bool readPngHeaderSteps(PngDecoding& decoding)
{
    png_init_io(decoding.png, decoding.file);
    png_read_info(decoding.png, decoding.info);
    int bitDepth = 0;
    int colourType = 0;
    int interlace = 0;
    png_get_IHDR(decoding.png, decoding.info, &decoding.width, &decoding.height, &bitDepth, &colourType, &interlace, nullptr, nullptr);
    decoding.interlaced = interlace != PNG_INTERLACE_NONE;
#ifdef PNG_eXIf_SUPPORTED
    png_uint_32 exifSize = 0;
    png_bytep exif = nullptr;
    if (png_get_eXIf_1(decoding.png, decoding.info, &exifSize, &exif) != 0 && exif)
        decoding.exifOrientation = exifOrientationValue(exif, exifSize);
#endif
    // Every layout becomes eight-bit RGBA: palettes and low bit depths expanded, transparency keys
    // turned into alpha, sixteen bits reduced, grey spread to colour, a missing alpha filled opaque.
    png_set_expand(decoding.png);
    if (bitDepth == 16)
        png_set_scale_16(decoding.png);
    if (colourType == PNG_COLOR_TYPE_GRAY || colourType == PNG_COLOR_TYPE_GRAY_ALPHA)
        png_set_gray_to_rgb(decoding.png);
    png_set_filler(decoding.png, 0xFF, PNG_FILLER_AFTER);
    png_read_update_info(decoding.png, decoding.info);
    return png_get_rowbytes(decoding.png, decoding.info) == std::size_t { 4 } * decoding.width;
}

bool readPngHeader(PngDecoding& decoding)
{
    if (setjmp(png_jmpbuf(decoding.png)))
        return false;
    return readPngHeaderSteps(decoding);
}

[[gnu::noinline]] void readPngRowSteps(PngDecoding& decoding, unsigned char* row, AreaAveragingTarget& target)
{
    for (png_uint_32 y = 0; y < decoding.height; ++y) {
        png_read_row(decoding.png, row, nullptr);
        target.add(row, static_cast<int>(y));
    }
}

bool readPngRows(PngDecoding& decoding, unsigned char* row, AreaAveragingTarget& target)
{
    if (setjmp(png_jmpbuf(decoding.png)))
        return false;
    readPngRowSteps(decoding, row, target);
    return true;
}

QImage decodeWithReader(const std::filesystem::path& path, ImageFileReader::OpenFile opened, int maxPixelSize);

bool createPngReader(PngDecoding& decoding)
{
    decoding.png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, pngSupport::ignoreWarning);
    decoding.info = decoding.png ? png_create_info_struct(decoding.png) : nullptr;
    return decoding.info != nullptr;
}

bool hasUsableSize(const PngDecoding& decoding)
{
    return decoding.width != 0 && decoding.height != 0 && decoding.width <= static_cast<png_uint_32>(std::numeric_limits<int>::max())
        && decoding.height <= static_cast<png_uint_32>(std::numeric_limits<int>::max());
}

QImage decodePng(const std::filesystem::path& path, ImageFileReader::OpenFile opened, int maxPixelSize)
{
    PngDecoding decoding;
    if (!createPngReader(decoding))
        refuse(path, "no PNG reader", ImageDecodeError(ImageDecodeError::Code::damaged, {}, "png"));
    const int descriptor = ::dup(opened.descriptor.get());
    decoding.file = descriptor >= 0 ? ::fdopen(descriptor, "rb") : nullptr;
    if (!decoding.file) {
        if (descriptor >= 0)
            ::close(descriptor);
        refuse(path, "file not reopened", ImageDecodeError(ImageDecodeError::Code::damaged, {}, "png"));
    }
    if (!readPngHeader(decoding) || !hasUsableSize(decoding))
        refuse(path, "damaged picture", ImageDecodeError(ImageDecodeError::Code::damaged, {}, "png"));
    // Interlaced rows arrive in seven passes over the whole picture, which cannot be streamed into a
    // smaller target; those files take the reader's path, within the target's memory.
    if (decoding.interlaced)
        return decodeWithReader(path, std::move(opened), maxPixelSize);
    const QSize source(static_cast<int>(decoding.width), static_cast<int>(decoding.height));
    AreaAveragingTarget target(source, boundedSize(source, maxPixelSize));
    if (!target.isAllocated())
        refuse(path, "target cannot be allocated", ImageDecodeError(ImageDecodeError::Code::tooLarge, source, "png"));
    std::vector<unsigned char> row(std::size_t { 4 } * decoding.width);
    if (!readPngRows(decoding, row.data(), target))
        refuse(path, "damaged picture", ImageDecodeError(ImageDecodeError::Code::damaged, source, "png"));
    auto image = oriented(target.finish(), orientationForExifValue(decoding.exifOrientation));
    if (!image)
        refuse(path, "picture not turned upright", ImageDecodeError(ImageDecodeError::Code::tooLarge, source, "png"));
    return std::move(*image);
}

// Megabytes, rounded up, that `size` takes in our layout, `factor` times over.
int megabytesFor(QSize size, int factor)
{
    const std::uint64_t bytes = std::uint64_t(size.width()) * std::uint64_t(size.height()) * 4 * std::uint64_t(factor);
    return static_cast<int>(std::min<std::uint64_t>(bytes / (1024 * 1024) + 1, std::numeric_limits<int>::max()));
}

QImage decodeWithReader(const std::filesystem::path& path, ImageFileReader::OpenFile opened, int maxPixelSize)
{
    // The descriptor may have been read from already (its signature, or a PNG header).
    QFile file;
    if (::lseek(opened.descriptor.get(), 0, SEEK_SET) != 0 || !file.open(opened.descriptor.get(), QIODevice::ReadOnly, QFileDevice::DontCloseHandle))
        refuse(path, "file not reread", ImageDecodeError(ImageDecodeError::Code::damaged));
    QImageReader reader(&file);
    reader.setAutoTransform(true);
    const std::string format = reader.format().toStdString();
    if (format.empty())
        refuse(path, "no picture format", ImageDecodeError(ImageDecodeError::Code::notAPicture));
    const QSize stored = reader.size();
    if (!stored.isValid() || stored.isEmpty())
        refuse(path, "no picture size", ImageDecodeError(ImageDecodeError::Code::damaged, {}, format));
    requireDecodableSize(path, stored, format);
    // The bound is on the longer side, which turning does not change, so the stored size serves.
    const QSize target = boundedSize(stored, maxPixelSize);
    // A reducing decoder (JPEG's DCT scaling) may work at up to twice the target on each side before its
    // exact resize; any other decoder would need the full size, which is refused when above the bound.
    const bool reducing = format == "jpeg" || format == "jpg";
    // A few bytes claiming a huge picture would decode, reduced, to a plausible grey picture: the data
    // must be able to hold what the frame claims, as a PNG's rows must all be there; and a file cut
    // short would decode with its missing part grey.
    if (reducing) {
        const auto frame = JpegFrame::read(opened.descriptor.get());
        if (frame && opened.size < frame->leastCodedBytes())
            refuse(path, "damaged picture", ImageDecodeError(ImageDecodeError::Code::damaged, stored, format));
        if (!JpegFrame::holdsItsEnd(opened.descriptor.get()))
            refuse(path, "incomplete picture", ImageDecodeError(ImageDecodeError::Code::incomplete, stored, format));
    }
    if (!reducing && target != stored)
        refuse(path, "picture cannot be decoded at its bound", ImageDecodeError(ImageDecodeError::Code::tooLargeForFormat, stored, format));
    // Behind the header's claim, for decoders that allocate by what they find in the data.
    reader.setAllocationLimit(megabytesFor(target, reducing ? 4 : 1));
    if (target != stored)
        reader.setScaledSize(target);
    auto image = readFirstImage(reader);
    if (!image)
        refuse(path, target == stored ? "damaged picture" : "picture cannot be decoded at its bound",
            ImageDecodeError(ImageDecodeError::Code::damaged, stored, format));
    if (std::max(image->width(), image->height()) > maxPixelSize)
        image = image->scaled(boundedSize(image->size(), maxPixelSize), Qt::IgnoreAspectRatio, Qt::SmoothTransformation)
                    .convertToFormat(QImage::Format_ARGB32_Premultiplied);
    return std::move(*image);
}

}

QSize boundedSize(QSize size, int maxPixelSize)
{
    if (size.width() <= 0 || size.height() <= 0 || maxPixelSize < 1)
        return {};
    const int longer = std::max(size.width(), size.height());
    if (longer <= maxPixelSize)
        return size;
    auto scaled = [&](int side) {
        const double value = std::round(static_cast<double>(side) * maxPixelSize / longer);
        return std::clamp(static_cast<int>(value), 1, maxPixelSize);
    };
    return size.width() >= size.height() ? QSize(maxPixelSize, scaled(size.height())) : QSize(scaled(size.width()), maxPixelSize);
}

std::optional<QSize> headerPixelSize(const std::filesystem::path& path)
{
    auto opened = ImageFileReader::openRegularFile(path, anyLength);
    if (!opened)
        return std::nullopt;
    if (startsWithPngSignature(opened->descriptor.get()))
        return pngHeaderSize(opened->descriptor.get());
    QFile file;
    if (!file.open(opened->descriptor.get(), QIODevice::ReadOnly, QFileDevice::DontCloseHandle))
        return std::nullopt;
    QImageReader reader(&file);
    const QSize size = reader.size();
    if (!size.isValid() || size.isEmpty())
        return std::nullopt;
    return size;
}

std::optional<QImage> decodePngToSize(std::span<const std::uint8_t> bytes, QSize target, std::uint64_t maximumRowBytes)
{
    if (bytes.empty() || target.isEmpty())
        return std::nullopt;
    PngDecoding decoding;
    if (!createPngReader(decoding))
        return std::nullopt;
    // Read only: the stream never writes through the pointer.
    decoding.file = ::fmemopen(const_cast<std::uint8_t*>(bytes.data()), bytes.size(), "rb");
    if (!decoding.file || !readPngHeader(decoding) || !hasUsableSize(decoding) || decoding.interlaced)
        return std::nullopt;
    // One row of samples and one cell index a column are all that the source costs.
    if (std::uint64_t { 8 } * decoding.width > maximumRowBytes)
        return std::nullopt;
    const QSize source(static_cast<int>(decoding.width), static_cast<int>(decoding.height));
    if (target.width() > source.width() || target.height() > source.height())
        return std::nullopt;
    AreaAveragingTarget averaged(source, target);
    if (!averaged.isAllocated())
        return std::nullopt;
    std::vector<unsigned char> row(std::size_t { 4 } * decoding.width);
    if (!readPngRows(decoding, row.data(), averaged))
        return std::nullopt;
    return averaged.finish();
}

QImage decodeChecked(const std::filesystem::path& path, int maxPixelSize)
{
    if (maxPixelSize < 1)
        throw std::invalid_argument("A picture's bound is at least 1.");
    auto opened = ImageFileReader::openRegularFile(path, anyLength);
    if (!opened)
        refuse(path, "no regular file", ImageDecodeError(ImageDecodeError::Code::notAPicture));
    if (!startsWithPngSignature(opened->descriptor.get()))
        return decodeWithReader(path, std::move(*opened), maxPixelSize);
    if (const auto claimed = pngHeaderSize(opened->descriptor.get()))
        requireDecodableSize(path, *claimed, "png");
    return decodePng(path, std::move(*opened), maxPixelSize);
}

std::optional<QImage> decode(const std::filesystem::path& path, int maxPixelSize)
{
    if (maxPixelSize < 1)
        return std::nullopt;
    try {
        return decodeChecked(path, maxPixelSize);
    } catch (const ImageDecodeError&) {
        return std::nullopt;
    }
}

std::optional<QImage> decodeWhole(const std::filesystem::path& path)
{
    const auto size = headerPixelSize(path);
    if (!size || size->isEmpty())
        return std::nullopt;
    return decode(path, std::max(size->width(), size->height()));
}

}
