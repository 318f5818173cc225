#include "app/capture/encoding/RecordingTimingEventRing.h"

#include "platform/text/FixedPointText.h"

#include <algorithm>
#include <limits>

namespace kestrovane {

namespace {

constexpr std::pair<RecordingTimingEventRing::Kind, std::string_view> kindNames[] = {
    { RecordingTimingEventRing::Kind::videoAppended, "video" },
    { RecordingTimingEventRing::Kind::videoRejected, "video-rejected" },
    { RecordingTimingEventRing::Kind::audioSystem, "audio-system" },
    { RecordingTimingEventRing::Kind::audioMicrophone, "audio-mic" },
    { RecordingTimingEventRing::Kind::audioRejected, "audio-rejected" },
};

}

RecordingTimingEventRing RecordingTimingEventRing::fresh()
{
    constexpr double nan = std::numeric_limits<double>::quiet_NaN();
    return { std::vector<Event>(capacity, Event { Kind::videoAppended, nan, nan }), 0, 0 };
}

void RecordingTimingEventRing::append(const Event& event)
{
    if (slots.empty())
        return;
    auto size = static_cast<std::int64_t>(slots.size());
    slots[static_cast<std::size_t>(((nextIndex % size) + size) % size)] = event;
    nextIndex = (nextIndex + 1) % size;
    count = std::min(count + 1, size);
}

std::vector<RecordingTimingEventRing::Event> RecordingTimingEventRing::events() const
{
    std::vector<Event> result;
    std::int64_t start = ((nextIndex - count + capacity) % capacity + capacity) % capacity;
    for (std::int64_t index = 0; index < count; ++index) {
        std::int64_t position = (start + index) % capacity;
        if (position >= static_cast<std::int64_t>(slots.size()))
            break;
        result.push_back(slots[static_cast<std::size_t>(position)]);
    }
    return result;
}

std::string RecordingTimingEventRing::summary() const
{
    if (count <= 0)
        return "[]";
    std::string text = "[";
    for (const auto& event : events()) {
        if (text.size() > 1)
            text += "; ";
        text += std::string(kindName(event.kind)) + " t=" + fixedPointText(event.timelineSeconds, 6) + " host=" + fixedPointText(event.hostSeconds, 6);
    }
    return text + "]";
}

std::string_view RecordingTimingEventRing::kindName(Kind kind)
{
    for (const auto& [candidate, name] : kindNames) {
        if (candidate == kind)
            return name;
    }
    return "video";
}

}
