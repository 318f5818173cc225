#include "tests/support/PipeWireTestProducer.h"

#include "platform/capture/PipeWireStreamEvents.h"
#include "platform/capture/PipeWireThreadLoop.h"

#include <pipewire/pipewire.h>
#include <spa/param/video/format-utils.h>
#include <spa/pod/builder.h>

#include <cstring>
#include <utility>

namespace kestrovane::test {

namespace {

constexpr int bufferCount = 4;

spa_video_format spaFormat(PipeWireTestProducer::Format format)
{
    switch (format) {
    case PipeWireTestProducer::Format::bgra:
        return SPA_VIDEO_FORMAT_BGRA;
    case PipeWireTestProducer::Format::rgbx:
        return SPA_VIDEO_FORMAT_RGBx;
    case PipeWireTestProducer::Format::bgrx:
        break;
    }
    return SPA_VIDEO_FORMAT_BGRx;
}

}

struct PipeWireTestProducer::State {
    std::unique_ptr<PipeWireThreadLoop> loop;
    pw_stream* stream = nullptr;
    spa_hook listener {};
    Format format = Format::bgrx;
    int width = 0;
    int height = 0;

    std::mutex lock;
    std::condition_variable changed;
    std::optional<std::uint32_t> node;
    bool streaming = false;
    int formats = 0;
    std::optional<Picture> pending;
    bool drawn = false;

    const spa_pod* enumFormat(spa_pod_builder& builder) const
    {
        spa_rectangle size { static_cast<std::uint32_t>(width), static_cast<std::uint32_t>(height) };
        spa_fraction rate { 0, 1 };
        return static_cast<const spa_pod*>(spa_pod_builder_add_object(&builder, SPA_TYPE_OBJECT_Format, SPA_PARAM_EnumFormat,
            SPA_FORMAT_mediaType, SPA_POD_Id(SPA_MEDIA_TYPE_video), SPA_FORMAT_mediaSubtype, SPA_POD_Id(SPA_MEDIA_SUBTYPE_raw),
            SPA_FORMAT_VIDEO_format, SPA_POD_Id(spaFormat(format)), SPA_FORMAT_VIDEO_size, SPA_POD_Rectangle(&size),
            SPA_FORMAT_VIDEO_framerate, SPA_POD_Fraction(&rate)));
    }

    void formatChanged(const spa_pod* param)
    {
        spa_video_info_raw info {};
        if (!param || spa_format_video_raw_parse(param, &info) < 0)
            return;
        const int stride = static_cast<int>(info.size.width) * 4;
        std::uint8_t buffer[1024];
        spa_pod_builder builder = SPA_POD_BUILDER_INIT(buffer, sizeof buffer);
        const int cursorBytes = static_cast<int>(sizeof(spa_meta_cursor) + sizeof(spa_meta_bitmap)) + 64 * 64 * 4;
        const spa_pod* params[] = {
            static_cast<const spa_pod*>(spa_pod_builder_add_object(&builder, SPA_TYPE_OBJECT_ParamBuffers, SPA_PARAM_Buffers,
                SPA_PARAM_BUFFERS_buffers, SPA_POD_CHOICE_RANGE_Int(bufferCount, 2, 8), SPA_PARAM_BUFFERS_blocks, SPA_POD_Int(1),
                SPA_PARAM_BUFFERS_size, SPA_POD_Int(stride * static_cast<int>(info.size.height)), SPA_PARAM_BUFFERS_stride, SPA_POD_Int(stride),
                SPA_PARAM_BUFFERS_dataType, SPA_POD_CHOICE_FLAGS_Int(1 << SPA_DATA_MemFd))),
            static_cast<const spa_pod*>(spa_pod_builder_add_object(&builder, SPA_TYPE_OBJECT_ParamMeta, SPA_PARAM_Meta,
                SPA_PARAM_META_type, SPA_POD_Id(SPA_META_Header), SPA_PARAM_META_size, SPA_POD_Int(sizeof(spa_meta_header)))),
            static_cast<const spa_pod*>(spa_pod_builder_add_object(&builder, SPA_TYPE_OBJECT_ParamMeta, SPA_PARAM_Meta,
                SPA_PARAM_META_type, SPA_POD_Id(SPA_META_VideoDamage), SPA_PARAM_META_size, SPA_POD_Int(sizeof(spa_meta_region) * 4))),
            static_cast<const spa_pod*>(spa_pod_builder_add_object(&builder, SPA_TYPE_OBJECT_ParamMeta, SPA_PARAM_Meta,
                SPA_PARAM_META_type, SPA_POD_Id(SPA_META_Cursor), SPA_PARAM_META_size, SPA_POD_Int(cursorBytes))),
        };
        pw_stream_update_params(stream, params, 4);
        std::lock_guard guard(lock);
        ++formats;
    }

    void fill(spa_buffer& buffer, const Picture& picture) const
    {
        spa_data& data = buffer.datas[0];
        const int stride = width * 4;
        auto* bytes = static_cast<std::uint8_t*>(data.data);
        const bool rgbOrder = format == Format::rgbx;
        const auto cursorColour = [&](int x, int y) -> std::optional<std::uint32_t> {
            if (!picture.drawnCursor)
                return std::nullopt;
            const int left = picture.drawnCursor->first;
            const int top = picture.drawnCursor->second;
            if (x < left || y < top || x >= left + drawnCursorSize || y >= top + drawnCursorSize)
                return std::nullopt;
            const bool rim = x == left || y == top || x == left + drawnCursorSize - 1 || y == top + drawnCursorSize - 1;
            return rim ? 0xFFFFFFu : 0x000000u;
        };
        for (int i = 0; i < width * height; ++i) {
            const std::uint32_t rgb = cursorColour(i % width, i / width)
                                          .value_or(picture.rightHalfRgb && i % width >= width / 2 ? *picture.rightHalfRgb : picture.rgb);
            const std::uint8_t red = static_cast<std::uint8_t>(rgb >> 16);
            const std::uint8_t green = static_cast<std::uint8_t>(rgb >> 8);
            const std::uint8_t blue = static_cast<std::uint8_t>(rgb);
            std::uint8_t* pixel = bytes + static_cast<std::size_t>(i) * 4;
            pixel[0] = rgbOrder ? red : blue;
            pixel[1] = green;
            pixel[2] = rgbOrder ? blue : red;
            // Padding that a consumer must not take for alpha.
            pixel[3] = format == Format::bgra ? 0xFF : 0x00;
        }
        data.chunk->offset = 0;
        data.chunk->stride = stride;
        data.chunk->size = static_cast<std::uint32_t>(stride * height);
        data.chunk->flags = 0;
        if (auto* header = static_cast<spa_meta_header*>(spa_buffer_find_meta_data(&buffer, SPA_META_Header, sizeof(spa_meta_header)))) {
            header->flags = 0;
            header->pts = picture.presentationNanoseconds.value_or(0);
            header->seq = 0;
        }
        if (spa_meta* damage = spa_buffer_find_meta(&buffer, SPA_META_VideoDamage)) {
            auto* region = static_cast<spa_meta_region*>(spa_meta_first(damage));
            *region = {};
            if (!picture.undamaged) {
                region->region.size = { static_cast<std::uint32_t>(width), static_cast<std::uint32_t>(height) };
                if (spa_meta_check(region + 1, damage))
                    region[1] = {};
            }
        }
        if (auto* cursor = static_cast<spa_meta_cursor*>(spa_buffer_find_meta_data(&buffer, SPA_META_Cursor, sizeof(spa_meta_cursor)))) {
            *cursor = {};
            if (picture.cursor) {
                cursor->id = 1;
                cursor->position = { picture.cursor->first, picture.cursor->second };
                cursor->hotspot = { 1, 1 };
                if (picture.cursorShape) {
                    cursor->bitmap_offset = sizeof(spa_meta_cursor);
                    auto* bitmap = SPA_PTROFF(cursor, cursor->bitmap_offset, spa_meta_bitmap);
                    bitmap->format = SPA_VIDEO_FORMAT_RGBA;
                    bitmap->size = { static_cast<std::uint32_t>(picture.cursorShape->first), static_cast<std::uint32_t>(picture.cursorShape->second) };
                    bitmap->stride = picture.cursorShape->first * 4;
                    bitmap->offset = sizeof(spa_meta_bitmap);
                    std::memset(SPA_PTROFF(bitmap, bitmap->offset, void), 0xFF, static_cast<std::size_t>(bitmap->stride) * bitmap->size.height);
                }
            }
        }
    }

    void process()
    {
        std::optional<Picture> picture;
        {
            std::lock_guard guard(lock);
            picture = std::exchange(pending, std::nullopt);
        }
        if (!picture)
            return;
        pw_buffer* buffer = pw_stream_dequeue_buffer(stream);
        if (!buffer) {
            // Every buffer is still with the consumer, or the first are not handed out yet: the picture
            // waits for a later cycle, as a screen's next frame would.
            std::lock_guard guard(lock);
            if (!pending)
                pending = std::move(picture);
            return;
        }
        if (buffer && buffer->buffer->n_datas > 0 && buffer->buffer->datas[0].data
            && buffer->buffer->datas[0].maxsize >= static_cast<std::uint32_t>(width * 4 * height)) {
            fill(*buffer->buffer, *picture);
            pw_stream_queue_buffer(stream, buffer);
        } else if (buffer) {
            pw_stream_queue_buffer(stream, buffer);
            buffer = nullptr;
        }
        {
            std::lock_guard guard(lock);
            drawn = buffer != nullptr;
        }
        changed.notify_all();
    }
};

namespace {

void onStateChanged(void* data, pw_stream_state, pw_stream_state state, const char*)
{
    auto& self = *static_cast<PipeWireTestProducer::State*>(data);
    {
        std::lock_guard guard(self.lock);
        self.streaming = state == PW_STREAM_STATE_STREAMING;
        if (state == PW_STREAM_STATE_PAUSED || state == PW_STREAM_STATE_STREAMING)
            self.node = pw_stream_get_node_id(self.stream);
    }
    self.changed.notify_all();
}

void onParamChanged(void* data, std::uint32_t id, const spa_pod* param)
{
    if (id == SPA_PARAM_Format)
        static_cast<PipeWireTestProducer::State*>(data)->formatChanged(param);
}

void onProcess(void* data)
{
    static_cast<PipeWireTestProducer::State*>(data)->process();
}

const pw_stream_events producerEvents = pipeWireStreamEvents(onStateChanged, onParamChanged, onProcess);

}

PipeWireTestProducer::PipeWireTestProducer(FileDescriptor remote, int width, int height, Format format)
    : m_state(std::make_unique<State>())
{
    m_state->format = format;
    m_state->width = width;
    m_state->height = height;
    m_state->loop = std::make_unique<PipeWireThreadLoop>(std::move(remote), "kestrovane-test-producer");
    PipeWireThreadLoop::Lock lock(*m_state->loop);
    m_state->stream = pw_stream_new(m_state->loop->core(), "kestrovane-test-screen",
        pw_properties_new(PW_KEY_MEDIA_CLASS, "Stream/Output/Video", PW_KEY_MEDIA_TYPE, "Video", PW_KEY_MEDIA_CATEGORY, "Source", nullptr));
    pw_stream_add_listener(m_state->stream, &m_state->listener, &producerEvents, m_state.get());
    std::uint8_t buffer[1024];
    spa_pod_builder builder = SPA_POD_BUILDER_INIT(buffer, sizeof buffer);
    const spa_pod* params[] = { m_state->enumFormat(builder) };
    pw_stream_connect(m_state->stream, PW_DIRECTION_OUTPUT, PW_ID_ANY, PW_STREAM_FLAG_MAP_BUFFERS,
        params, 1);
}

PipeWireTestProducer::~PipeWireTestProducer()
{
    remove();
    m_state->loop.reset();
}

void PipeWireTestProducer::remove()
{
    PipeWireThreadLoop::Lock lock(*m_state->loop);
    if (!m_state->stream)
        return;
    spa_hook_remove(&m_state->listener);
    pw_stream_destroy(std::exchange(m_state->stream, nullptr));
}

std::optional<std::uint32_t> PipeWireTestProducer::nodeID(std::chrono::milliseconds patience)
{
    std::unique_lock guard(m_state->lock);
    m_state->changed.wait_for(guard, patience, [&] { return m_state->node.has_value(); });
    return m_state->node;
}

bool PipeWireTestProducer::waitUntilStreaming(std::chrono::milliseconds patience)
{
    std::unique_lock guard(m_state->lock);
    return m_state->changed.wait_for(guard, patience, [&] { return m_state->streaming; });
}

bool PipeWireTestProducer::draw(const Picture& picture)
{
    // A consumer that renegotiates pauses the node for a moment: the picture waits for it to stream again,
    // and one asked for while it paused is asked again once it streams.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    std::unique_lock guard(m_state->lock);
    while (m_state->changed.wait_until(guard, deadline, [&] { return m_state->streaming; })) {
        m_state->pending = picture;
        m_state->drawn = false;
        m_state->changed.wait_until(guard, deadline, [&] { return !m_state->pending || !m_state->streaming; });
        if (!m_state->pending)
            return m_state->drawn;
        m_state->pending.reset();
    }
    return false;
}

void PipeWireTestProducer::resize(int width, int height)
{
    PipeWireThreadLoop::Lock lock(*m_state->loop);
    m_state->width = width;
    m_state->height = height;
    std::uint8_t buffer[1024];
    spa_pod_builder builder = SPA_POD_BUILDER_INIT(buffer, sizeof buffer);
    const spa_pod* params[] = { m_state->enumFormat(builder) };
    pw_stream_update_params(m_state->stream, params, 1);
}

int PipeWireTestProducer::negotiatedFormats() const
{
    std::lock_guard guard(m_state->lock);
    return m_state->formats;
}

}
