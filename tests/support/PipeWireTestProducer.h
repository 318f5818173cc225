#pragma once

#include "platform/fs/FileDescriptor.h"

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>

namespace kestrovane::test {

// A video node that draws what the test tells it, as a compositor's screen cast would: it sends a buffer
// only when told to draw (frames arrive only when the screen changes), in shared memory, with header,
// damage and cursor metadata where the consumer asks for them.
class PipeWireTestProducer {
public:
    enum class Format { bgrx, bgra, rgbx };
    static constexpr int drawnCursorSize = 24;
    struct Picture {
        // 0xRRGGBB over the whole picture, or over its left half where the right half has a colour of its own.
        std::uint32_t rgb = 0;
        std::optional<std::uint32_t> rightHalfRgb;
        // The header's presentation time in nanoseconds; none leaves the header without one.
        std::optional<std::int64_t> presentationNanoseconds;
        // The cursor's hotspot in the picture's pixels; none marks the cursor as absent.
        std::optional<std::pair<int, int>> cursor;
        // Sends a new cursor shape of that size with the position.
        std::optional<std::pair<int, int>> cursorShape;
        // The pointer drawn into the picture, as a compositor embeds it: a black square of
        // drawnCursorSize pixels with a white rim one pixel wide, its top left at that point.
        std::optional<std::pair<int, int>> drawnCursor;
        // A buffer whose damage says that nothing changed.
        bool undamaged = false;
    };

    // Connects over the remote (a socket of the daemon's) and publishes the node.
    PipeWireTestProducer(FileDescriptor remote, int width, int height, Format = Format::bgrx);
    ~PipeWireTestProducer();
    PipeWireTestProducer(const PipeWireTestProducer&) = delete;
    PipeWireTestProducer& operator=(const PipeWireTestProducer&) = delete;

    // The node's id once the daemon gave one; none when it did not in time.
    std::optional<std::uint32_t> nodeID(std::chrono::milliseconds patience = std::chrono::seconds(20));
    // Waits until a consumer negotiated a format with buffers and the node streams.
    bool waitUntilStreaming(std::chrono::milliseconds patience = std::chrono::seconds(20));
    // Sends one picture once the node has a free buffer for it; false when the node does not stream or
    // stops, when its buffers are too small, or when no buffer came free in 10 s.
    bool draw(const Picture&);
    // Offers only that size from now on; the consumer is asked to change to it.
    void resize(int width, int height);
    // How many formats were negotiated with the consumer.
    int negotiatedFormats() const;
    // Takes the node away, as a compositor does when its output goes.
    void remove();

    struct State;

private:
    std::unique_ptr<State> m_state;
};

}
