#pragma once

#include "platform/media/MediaError.h"
#include "platform/playback/PreviewSeekTarget.h"
#include "platform/playback/PreviewVideoOutput.h"

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>

namespace kestrovane {

class MainExecutor;

// The decode thread of one loaded item: it opens the item's source, decodes its first picture (or
// the one a seek asks for) and then stays a few pictures ahead in a bounded queue, which the player
// drains as its clock reaches them. What it reports runs on the main executor, and not at all once
// the object is gone. Created, driven and destroyed on the main thread.
class PreviewItemDecoding {
public:
    static constexpr std::size_t queuedFrames = 4;

    struct Events {
        std::function<void()> ready;
        std::function<void(const MediaError&)> failed;
        // The seek of that number landed on a picture of that time; none when the stream has none.
        std::function<void(std::uint64_t seek, std::optional<double> landedTime)> seekLanded;
    };

    PreviewItemDecoding(std::string path, MainExecutor&, Events);
    // Stops the thread and waits for it.
    ~PreviewItemDecoding();
    PreviewItemDecoding(const PreviewItemDecoding&) = delete;
    PreviewItemDecoding& operator=(const PreviewItemDecoding&) = delete;

    // Discards the queued pictures and decodes from the target; a later seek replaces an earlier one.
    void seek(std::uint64_t number, const PreviewSeekTarget&);
    // Hands over, in order, the queued pictures at or before the time.
    void takeFramesUpTo(double itemTime, const std::function<void(PreviewVideoOutput::Frame)>&);
    // Where the item ends: known once the thread has decoded its last picture.
    std::optional<double> endTime() const;
    // Whether the pictures decoded since the last seek reach past the time, or the stream's end is known.
    bool hasDecodedPast(double itemTime) const;

private:
    void run(std::string path);
    void post(std::function<void(Events&)>);
    void reportFailure(const MediaError&);

    MainExecutor& m_executor;
    // Shared with the reports in flight, which find it gone once this object is.
    std::shared_ptr<Events> m_events;
    mutable std::mutex m_lock;
    std::condition_variable m_wake;
    std::deque<PreviewVideoOutput::Frame> m_frames;
    std::optional<std::pair<std::uint64_t, PreviewSeekTarget>> m_seekRequest;
    std::uint64_t m_seekGeneration = 0;
    std::optional<double> m_endTime;
    std::optional<double> m_decodedThrough;
    bool m_stopping = false;
    std::thread m_thread;
};

}
