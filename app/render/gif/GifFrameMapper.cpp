#include "app/render/gif/GifFrameMapper.h"

#include <cstring>

namespace kestrovane {

GifFrameMapper::GifFrameMapper(const GifPalette& palette, int unchangedTolerance)
    : m_palette(palette)
{
    m_rows.unchangedTolerance = unchangedTolerance;
}

const QImage& GifFrameMapper::map(const QImage& frame)
{
    static_assert(Q_BYTE_ORDER == Q_LITTLE_ENDIAN);
    if (frame.width() <= 0 || frame.height() <= 0) {
        m_indices = QImage();
        return m_indices;
    }
    // The export composes premultiplied ARGB32 frames; another layout is converted first.
    const bool readable = frame.format() == QImage::Format_ARGB32_Premultiplied || frame.format() == QImage::Format_RGBA8888_Premultiplied;
    const QImage converted = readable ? QImage() : frame.convertToFormat(QImage::Format_RGBA8888_Premultiplied);
    const QImage& pixels = readable ? frame : converted;
    // Only a frame of the same size and layout can be compared with the one before.
    const bool continues = m_shown.size() == pixels.size() && m_shown.format() == pixels.format() && m_indices.size() == pixels.size();
    if (!continues) {
        m_shown = QImage(pixels.size(), pixels.format());
        m_indices = QImage(pixels.size(), QImage::Format_Indexed8);
        QList<QRgb> colors;
        for (std::size_t index = 0; index < m_palette.colorCount(); ++index)
            colors.push_back(qRgb(m_palette.red[index], m_palette.green[index], m_palette.blue[index]));
        m_indices.setColorTable(colors);
    }
    const bool bgra = pixels.format() == QImage::Format_ARGB32_Premultiplied;
    const int width = pixels.width();
    const std::size_t rowBytes = 4 * static_cast<std::size_t>(width);
    GifPaletteQuantizer::resetRows(m_rows, width);
    for (int y = 0; y < pixels.height(); ++y) {
        const std::uint8_t* row = pixels.constScanLine(y);
        std::uint8_t* before = m_shown.scanLine(y);
        if (continues && std::memcmp(row, before, rowBytes) == 0) {
            // A row that stands still hands no error down.
            GifPaletteQuantizer::advanceRows(m_rows);
            continue;
        }
        GifPaletteQuantizer::ditherRowToIndices(row, continues ? before : nullptr, m_indices.scanLine(y), width, bgra, m_palette, m_rows);
        GifPaletteQuantizer::advanceRows(m_rows);
        if (!continues)
            std::memcpy(before, row, rowBytes);
    }
    return m_indices;
}

}
