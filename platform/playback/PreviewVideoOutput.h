#pragma once

#include <QImage>

#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>

namespace kestrovane {

class SerialQueue;

// One of an item's BGRA picture outputs (QImage::Format_RGB32, blue-green-red-alpha in memory). The
// item's decoder delivers frames with their item times, a few ahead of the clock; whoever draws asks
// at each display refresh whether there is a new frame for the item time and copies it. Frames are
// shared, never copied: the decoder's pool reuses a picture only once nothing refers to it. Notices
// run on the serial queue the caller names. Safe from any thread.
class PreviewVideoOutput {
public:
    // Frames held ahead of the clock; the oldest gives way to a new one beyond this.
    static constexpr std::size_t capacity = 4;

    struct Delegate {
        // Once per request: frames arrived.
        std::function<void()> mediaDataWillChange;
        // Queued frames were discarded (a seek): what was shown may no longer follow.
        std::function<void()> sequenceWasFlushed;
    };

    struct Frame {
        std::shared_ptr<const QImage> image;
        double itemTime = 0;
    };

    PreviewVideoOutput(SerialQueue& notices, Delegate);
    ~PreviewVideoOutput();
    PreviewVideoOutput(const PreviewVideoOutput&) = delete;
    PreviewVideoOutput& operator=(const PreviewVideoOutput&) = delete;

    // The decoder's side. Frames come in ascending time; one that does not is taken as after a flush.
    void deliver(Frame);
    void flush();
    std::size_t queuedFrameCount() const;

    // Whether a frame at or before the time is queued that is newer than the last one copied.
    bool hasNewFrame(double itemTime) const;
    // The latest frame at or before the time, with its own time; the frames before it are let go.
    // None when every queued frame lies after the time, or none is queued.
    std::optional<Frame> copyFrame(double itemTime);

    // Asks to be told once when frames arrive; the interval says how far ahead the caller looks. Frames
    // that arrived since the last copy (or since the output was made, before any) are told of at once:
    // a caller whose copy missed just before a frame came is not left waiting for the next one.
    void requestNotificationOfMediaDataChange(double advanceIntervalSeconds);
    std::optional<double> pendingRequestInterval() const;

private:
    void notify(std::function<void()> Delegate::*which);

    SerialQueue& m_notices;
    // Shared with the notices in flight, which find it empty once the output is gone.
    struct Notified {
        std::mutex lock;
        Delegate delegate;
    };
    std::shared_ptr<Notified> m_delegate;
    mutable std::mutex m_lock;
    std::deque<Frame> m_frames;
    std::optional<double> m_lastCopiedTime;
    std::optional<double> m_pendingRequest;
    // Frames delivered, and how many of them had been when the last copy looked or a flush let go.
    std::uint64_t m_deliveries = 0;
    std::uint64_t m_deliveriesLookedAt = 0;
};

}
