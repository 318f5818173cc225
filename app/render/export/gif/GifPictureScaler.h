#pragma once

#include <QImage>
#include <QSize>

struct SwsContext;

namespace kestrovane {

// Makes the source pictures of a GIF export smaller before they are composed, with a Lanczos filter
// that weighs in every source pixel: the frame's own bilinear scaling samples a few pixels around each
// output pixel and skips the rest, which breaks thin strokes of text and flickers as text scrolls,
// and a GIF shows both in every frame. Its scaler and picture are kept from frame to frame, so scaling
// a picture allocates nothing once the sizes are known. One per pass; not for several threads.
class GifPictureScaler {
public:
    GifPictureScaler() = default;
    ~GifPictureScaler();
    GifPictureScaler(const GifPictureScaler&) = delete;
    GifPictureScaler& operator=(const GifPictureScaler&) = delete;

    // The premultiplied ARGB32 picture at `size`, valid until the next call; null when it cannot be
    // scaled.
    const QImage& scaled(const QImage& picture, QSize size);

private:
    SwsContext* m_context = nullptr;
    QImage m_source;
    QImage m_scaled;
};

}
