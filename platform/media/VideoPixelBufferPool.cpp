#include "platform/media/VideoPixelBufferPool.h"

extern "C" {
#include <libavutil/buffer.h>
}

#include <new>

namespace kestrovane {

struct VideoPixelBufferPool::State {
    VideoPixelBuffer::Layout layout;
    AVBufferPool* pool = nullptr;

    ~State() { av_buffer_pool_uninit(&pool); }
};

VideoPixelBufferPool::VideoPixelBufferPool(std::uint32_t pixelFormatType, int width, int height, std::shared_ptr<State> state)
    : m_pixelFormatType(pixelFormatType)
    , m_width(width)
    , m_height(height)
    , m_state(std::move(state))
{
}

VideoPixelBufferPool::~VideoPixelBufferPool() = default;

std::shared_ptr<VideoPixelBufferPool> VideoPixelBufferPool::create(std::uint32_t pixelFormatType, int width, int height)
{
    auto state = std::make_shared<State>();
    if (!VideoPixelBuffer::Layout::make(pixelFormatType, width, height, state->layout) || state->layout.size > static_cast<std::size_t>(INT_MAX))
        return nullptr;
    // av_malloc aligns the block for the widest vector loads.
    state->pool = av_buffer_pool_init(state->layout.size, nullptr);
    if (!state->pool)
        return nullptr;
    return std::shared_ptr<VideoPixelBufferPool>(new VideoPixelBufferPool(pixelFormatType, width, height, std::move(state)));
}

std::shared_ptr<VideoPixelBuffer> VideoPixelBufferPool::makeBuffer()
{
    AVBufferRef* reference = av_buffer_pool_get(m_state->pool);
    if (!reference)
        return nullptr;
    // The buffer holds its block, and the block its pool, until the buffer's last holder lets go.
    std::shared_ptr<void> owner(reference, [](void* block) {
        auto* held = static_cast<AVBufferRef*>(block);
        av_buffer_unref(&held);
    });
    try {
        return std::make_shared<VideoPixelBuffer>(m_pixelFormatType, m_width, m_height, m_state->layout, reference->data, std::move(owner));
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
}

}
