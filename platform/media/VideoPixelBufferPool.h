#pragma once

#include "platform/media/VideoPixelBuffer.h"

#include <cstdint>
#include <memory>

namespace kestrovane {

// Buffers of one format and size drawn from FFmpeg's buffer pool: a buffer whose last holder lets go
// returns its memory to the pool, so a steady stream of frames allocates nothing after the first few.
class VideoPixelBufferPool {
public:
    // None for an unknown format or a bad size (see VideoPixelBuffer::create).
    static std::shared_ptr<VideoPixelBufferPool> create(std::uint32_t pixelFormatType, int width, int height);
    ~VideoPixelBufferPool();

    std::uint32_t pixelFormatType() const { return m_pixelFormatType; }
    int width() const { return m_width; }
    int height() const { return m_height; }

    // None when memory runs out.
    std::shared_ptr<VideoPixelBuffer> makeBuffer();

    struct State;

private:
    VideoPixelBufferPool(std::uint32_t pixelFormatType, int width, int height, std::shared_ptr<State>);

    std::uint32_t m_pixelFormatType;
    int m_width;
    int m_height;
    std::shared_ptr<State> m_state;
};

}
