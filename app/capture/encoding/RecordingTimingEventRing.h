#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace kestrovane {

// The last few timing decisions of a segment writer, for diagnostics: a fixed ring of slots that the
// newest event overwrites once it is full.
struct RecordingTimingEventRing {
    enum class Kind { videoAppended, videoRejected, audioSystem, audioMicrophone, audioRejected };

    struct Event {
        Kind kind = Kind::videoAppended;
        double timelineSeconds = 0;
        double hostSeconds = 0;
    };

    static constexpr std::int64_t capacity = 24;

    std::vector<Event> slots;
    std::int64_t nextIndex = 0;
    std::int64_t count = 0;

    // 24 slots of kind videoAppended with not-a-number times.
    static RecordingTimingEventRing fresh();

    void append(const Event&);
    // The `count` newest events, oldest first.
    std::vector<Event> events() const;
    // The events on one line, "[video t=1.000000 host=2.000000; audio-mic t=...]", or "[]" without any.
    std::string summary() const;

    // "video", "video-rejected", "audio-system", "audio-mic", "audio-rejected".
    static std::string_view kindName(Kind);
};

}
