#include "platform/image/GifFileDestination.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <fcntl.h>
#include <gif_lib.h>
#include <libimagequant.h>
#include <unistd.h>

namespace kestrovane {

namespace {

struct ColorMapFreer {
    void operator()(ColorMapObject* map) const { GifFreeMapObject(map); }
};
using ColorMap = std::unique_ptr<ColorMapObject, ColorMapFreer>;

// giflib takes colour maps of a power of two entries, at least 2; the entries beyond the colours
// are black and never used.
std::size_t colorMapSize(std::size_t colors)
{
    std::size_t size = 2;
    while (size < colors)
        size *= 2;
    return size;
}

ColorMap makeColorMap(const std::vector<GifColorType>& colors)
{
    const std::size_t size = colorMapSize(colors.size());
    std::vector<GifColorType> padded(size, GifColorType { 0, 0, 0 });
    std::copy(colors.begin(), colors.end(), padded.begin());
    return ColorMap(GifMakeMapObject(static_cast<int>(size), padded.data()));
}

ColorMap makeColorMap(const GifColorTable& table)
{
    std::vector<GifColorType> colors;
    for (std::size_t index = 0; index < table.red.size(); ++index)
        colors.push_back({ table.red[index], table.green[index], table.blue[index] });
    return makeColorMap(colors);
}

struct Quantized {
    ColorMap colorMap;
    std::vector<std::uint8_t> indices;
};

std::optional<Quantized> quantizeWithLibimagequant(const QImage& image)
{
    QImage rgba = image.convertToFormat(QImage::Format_RGBA8888);
    if (rgba.bytesPerLine() != 4 * rgba.width())
        rgba = rgba.copy();
    liq_attr* attributes = liq_attr_create();
    if (!attributes)
        return std::nullopt;
    liq_image* input = liq_image_create_rgba(attributes, rgba.constBits(), rgba.width(), rgba.height(), 0);
    liq_result* result = nullptr;
    std::optional<Quantized> quantized;
    if (input && liq_image_quantize(input, attributes, &result) == LIQ_OK) {
        std::vector<std::uint8_t> indices(static_cast<std::size_t>(rgba.width()) * static_cast<std::size_t>(rgba.height()));
        if (liq_write_remapped_image(result, input, indices.data(), indices.size()) == LIQ_OK) {
            const liq_palette* palette = liq_get_palette(result);
            std::vector<GifColorType> colors;
            for (unsigned index = 0; index < palette->count; ++index)
                colors.push_back({ palette->entries[index].r, palette->entries[index].g, palette->entries[index].b });
            quantized = Quantized { makeColorMap(colors), std::move(indices) };
        }
    }
    if (result)
        liq_result_destroy(result);
    if (input)
        liq_image_destroy(input);
    liq_attr_destroy(attributes);
    return quantized;
}

// Indices through the shared table: premultiplied values, so a pixel that is not opaque takes the
// entry of the colour it shows over black.
// Fills `indices` with the table's index of every pixel. Premultiplied ARGB32 (B, G, R, A in memory on
// this little-endian machine) and RGBA are read as they are; other formats are converted first.
void indicesThroughTable(const QImage& image, const GifColorTable& table, std::vector<std::uint8_t>& indices)
{
    if (image.format() == QImage::Format_Indexed8) {
        // Entries already: the frame was mapped to the table by its caller.
        const std::size_t width = static_cast<std::size_t>(image.width());
        indices.resize(width * static_cast<std::size_t>(image.height()));
        for (int y = 0; y < image.height(); ++y)
            std::memcpy(indices.data() + static_cast<std::size_t>(y) * width, image.constScanLine(y), width);
        return;
    }
    static_assert(Q_BYTE_ORDER == Q_LITTLE_ENDIAN);
    const bool bgra = image.format() == QImage::Format_ARGB32_Premultiplied;
    const QImage readable = bgra || image.format() == QImage::Format_RGBA8888_Premultiplied ? image
                                                                                            : image.convertToFormat(QImage::Format_RGBA8888_Premultiplied);
    const int red = bgra ? 2 : 0;
    const int blue = bgra ? 0 : 2;
    indices.resize(static_cast<std::size_t>(readable.width()) * static_cast<std::size_t>(readable.height()));
    std::uint8_t* index = indices.data();
    for (int y = 0; y < readable.height(); ++y) {
        const std::uint8_t* pixel = readable.constScanLine(y);
        for (int x = 0; x < readable.width(); ++x, pixel += 4)
            *index++ = table.lookup[(pixel[red] >> 3) * 1024 + (pixel[1] >> 3) * 32 + (pixel[blue] >> 3)];
    }
}

}

std::unique_ptr<GifFileDestination> GifFileDestination::create(const std::filesystem::path& path, int width, int height)
{
    if (width < 1 || height < 1 || width > 65535 || height > 65535)
        return nullptr;
    const int descriptor = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
    if (descriptor < 0)
        return nullptr;
    int error = 0;
    GifFileType* gif = EGifOpenFileHandle(descriptor, &error);
    if (!gif) {
        ::close(descriptor);
        return nullptr;
    }
    EGifSetGifVersion(gif, true);
    return std::unique_ptr<GifFileDestination>(new GifFileDestination(gif, width, height));
}

GifFileDestination::GifFileDestination(GifFileType* gif, int width, int height)
    : m_gif(gif)
    , m_width(width)
    , m_height(height)
{
}

GifFileDestination::~GifFileDestination()
{
    if (m_gif)
        EGifCloseFile(m_gif, nullptr);
}

void GifFileDestination::setLoopCount(long long loopCount)
{
    m_loopCount = std::clamp<long long>(loopCount, 0, 65535);
}

void GifFileDestination::setStoresOnlyChanges(bool storesOnlyChanges)
{
    m_storesOnlyChanges = storesOnlyChanges;
}

void GifFileDestination::setColorTable(GifColorTable table)
{
    m_colorTable = std::move(table);
}

bool GifFileDestination::writeHeader()
{
    if (m_headerWritten)
        return true;
    m_headerWritten = true;
    ColorMap global = m_colorTable ? makeColorMap(*m_colorTable) : nullptr;
    if ((m_colorTable && !global) || EGifPutScreenDesc(m_gif, m_width, m_height, 8, 0, global.get()) != GIF_OK)
        return false;
    return writeLoopBlock();
}

// One play is the file without the application block: viewers read its count as repeats after the
// first play, so a block with 1 would play the animation twice.
bool GifFileDestination::writeLoopBlock()
{
    if (!m_loopCount || *m_loopCount == 1)
        return true;
    const auto count = static_cast<unsigned>(*m_loopCount);
    const GifByteType identifier[] = { 'N', 'E', 'T', 'S', 'C', 'A', 'P', 'E', '2', '.', '0' };
    const GifByteType repeats[] = { 1, static_cast<GifByteType>(count & 0xFF), static_cast<GifByteType>(count >> 8) };
    return EGifPutExtensionLeader(m_gif, APPLICATION_EXT_FUNC_CODE) == GIF_OK && EGifPutExtensionBlock(m_gif, sizeof identifier, identifier) == GIF_OK
        && EGifPutExtensionBlock(m_gif, sizeof repeats, repeats) == GIF_OK && EGifPutExtensionTrailer(m_gif) == GIF_OK;
}

bool GifFileDestination::addFrame(const QImage& image, int delayHundredths)
{
    if (m_failed || !m_gif || image.width() != m_width || image.height() != m_height || !writeHeader()) {
        m_failed = true;
        return false;
    }
    ColorMap local;
    std::vector<std::uint8_t>& indices = m_indices;
    indices.clear();
    if (m_colorTable) {
        indicesThroughTable(image, *m_colorTable, indices);
    } else if (auto quantized = quantizeWithLibimagequant(image)) {
        local = std::move(quantized->colorMap);
        indices = std::move(quantized->indices);
    }
    if (indices.empty() || (!m_colorTable && !local)) {
        m_failed = true;
        return false;
    }
    const bool changesOnly = m_storesOnlyChanges && m_colorTable;
    bool written = changesOnly && !m_shown.empty() ? writeChanges(delayHundredths)
                                                   : writeIndices(indices.data(), 0, 0, m_width, m_height, delayHundredths, NO_TRANSPARENT_COLOR, local.get());
    if (written && changesOnly)
        m_shown.swap(indices);
    m_failed = !written;
    return written;
}

bool GifFileDestination::writeIndices(const std::uint8_t* indices, int left, int top, int width, int height, int delayHundredths, int transparent,
    const ColorMapObject* local)
{
    GraphicsControlBlock control { m_storesOnlyChanges && m_colorTable ? DISPOSE_DO_NOT : DISPOSAL_UNSPECIFIED, false,
        std::clamp(delayHundredths, 0, 65535), transparent };
    GifByteType extension[4];
    EGifGCBToExtension(&control, extension);
    bool written = EGifPutExtension(m_gif, GRAPHICS_EXT_FUNC_CODE, sizeof extension, extension) == GIF_OK
        && EGifPutImageDesc(m_gif, left, top, width, height, false, local) == GIF_OK;
    for (int y = 0; written && y < height; ++y)
        written = EGifPutLine(m_gif, const_cast<GifByteType*>(indices + static_cast<std::size_t>(y) * static_cast<std::size_t>(width)), width) == GIF_OK;
    return written;
}

// The frame in m_indices over the picture in m_shown: the rectangle around the changed entries (one
// pixel when nothing changed), its unchanged pixels as an entry no changed pixel uses, if there is one.
bool GifFileDestination::writeChanges(int delayHundredths)
{
    const std::size_t width = static_cast<std::size_t>(m_width);
    int top = m_height, bottom = -1, left = m_width, right = -1;
    // Every changed pixel lies in the rectangle, so the entries they use are gathered on the same pass.
    std::array<std::uint8_t, 256> used {};
    for (int y = 0; y < m_height; ++y) {
        const std::uint8_t* now = m_indices.data() + static_cast<std::size_t>(y) * width;
        const std::uint8_t* before = m_shown.data() + static_cast<std::size_t>(y) * width;
        if (std::memcmp(now, before, width) == 0)
            continue;
        int first = 0;
        while (now[first] == before[first])
            ++first;
        int last = m_width - 1;
        while (now[last] == before[last])
            --last;
        for (int x = first; x <= last; ++x)
            used[now[x]] |= now[x] != before[x];
        left = std::min(left, first);
        right = std::max(right, last);
        top = std::min(top, y);
        bottom = y;
    }
    if (bottom < 0) {
        top = bottom = left = right = 0;
    }
    const int changedWidth = right - left + 1;
    const int changedHeight = bottom - top + 1;
    // The transparent entry must lie in the colour map.
    const auto end = used.begin() + static_cast<std::ptrdiff_t>(std::min(colorMapSize(m_colorTable->red.size()), used.size()));
    const auto unused = std::find(used.begin(), end, 0);
    const int transparent = unused == end ? NO_TRANSPARENT_COLOR : static_cast<int>(unused - used.begin());
    m_changes.resize(static_cast<std::size_t>(changedWidth) * static_cast<std::size_t>(changedHeight));
    std::uint8_t* out = m_changes.data();
    const auto kept = static_cast<std::uint8_t>(transparent == NO_TRANSPARENT_COLOR ? 0 : transparent);
    for (int y = top; y <= bottom; ++y, out += changedWidth) {
        const std::size_t at = static_cast<std::size_t>(y) * width + static_cast<std::size_t>(left);
        const std::uint8_t* now = m_indices.data() + at;
        const std::uint8_t* before = m_shown.data() + at;
        if (transparent == NO_TRANSPARENT_COLOR) {
            std::memcpy(out, now, static_cast<std::size_t>(changedWidth));
            continue;
        }
        // A pixel left as it was may be written as the transparent entry or as its own: it continues
        // the run before it either way, so that LZW meets the fewest changes of entry (text that moved
        // by a few pixels over an unchanged background would otherwise alternate between the two).
        std::uint8_t last = kept;
        for (int x = 0; x < changedWidth; ++x) {
            if (now[x] != before[x] || now[x] == last)
                last = now[x];
            else
                last = kept;
            out[x] = last;
        }
    }
    return writeIndices(m_changes.data(), left, top, changedWidth, changedHeight, delayHundredths, transparent, nullptr);
}

bool GifFileDestination::finalize()
{
    if (!m_gif)
        return false;
    const bool headerWritten = m_failed || writeHeader();
    int error = 0;
    const bool closed = EGifCloseFile(m_gif, &error) == GIF_OK;
    m_gif = nullptr;
    return headerWritten && !m_failed && closed;
}

}
