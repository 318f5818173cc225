#include "app/render/export/gif/GifPictureScaler.h"

extern "C" {
#include <libavutil/pixfmt.h>
#include <libswscale/swscale.h>
}

namespace kestrovane {

GifPictureScaler::~GifPictureScaler()
{
    sws_freeContext(m_context);
}

const QImage& GifPictureScaler::scaled(const QImage& picture, QSize size)
{
    static_assert(Q_BYTE_ORDER == Q_LITTLE_ENDIAN);
    const QImage* source = &picture;
    if (picture.format() != QImage::Format_ARGB32_Premultiplied) {
        m_source = picture.convertToFormat(QImage::Format_ARGB32_Premultiplied);
        source = &m_source;
    }
    if (m_scaled.size() != size || m_scaled.format() != QImage::Format_ARGB32_Premultiplied)
        m_scaled = QImage(size, QImage::Format_ARGB32_Premultiplied);
    // B, G, R, A in memory: premultiplied channels are filtered alike, so the alpha stays consistent.
    m_context = sws_getCachedContext(m_context, source->width(), source->height(), AV_PIX_FMT_BGRA, size.width(), size.height(), AV_PIX_FMT_BGRA,
        SWS_LANCZOS | SWS_ACCURATE_RND, nullptr, nullptr, nullptr);
    if (!m_context || m_scaled.isNull() || source->isNull()) {
        m_scaled = QImage();
        return m_scaled;
    }
    const std::uint8_t* sourcePlanes[] = { source->constBits() };
    const int sourceStrides[] = { static_cast<int>(source->bytesPerLine()) };
    std::uint8_t* targetPlanes[] = { m_scaled.bits() };
    const int targetStrides[] = { static_cast<int>(m_scaled.bytesPerLine()) };
    if (sws_scale(m_context, sourcePlanes, sourceStrides, 0, source->height(), targetPlanes, targetStrides) != size.height())
        m_scaled = QImage();
    return m_scaled;
}

}
