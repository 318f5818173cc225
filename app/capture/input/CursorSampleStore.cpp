#include "app/capture/input/CursorSampleStore.h"

#include "app/model/recording/CursorTimelineMapper.h"
#include "platform/log/Log.h"
#include "platform/text/FixedPointText.h"

#include <algorithm>
#include <string>

namespace kestrovane {

namespace {

const Log& sampleStoreLog()
{
    static const Log instance("CursorTracker");
    return instance;
}

}

CursorSampleStore::CursorSampleStore(const Configuration& configuration)
    : geometry(configuration.recordingRect)
    , trackingDisplayID(configuration.trackingDisplayID)
    , sampleRate(configuration.sampleRate)
    , recordingSize(configuration.recordingRect.size())
    , motionReferenceSize(configuration.motionReferenceSize.value_or(configuration.recordingRect.size()))
    , referenceDisplayHeight(configuration.referenceDisplayHeight)
{
}

void CursorSampleStore::recordSample(const Point& mouseLocation, double at)
{
    const auto normalized = geometry.normalizedPoint(mouseLocation, at);
    if (!normalized)
        return;
    const double timestamp = m_samples.empty() ? at : std::max(at, m_samples.back().hostTimeSeconds);
    m_samples.push_back({ .hostTimeSeconds = timestamp, .x = normalized->x, .y = normalized->y, .isPressed = isMousePressed, .kind = cachedCursorKind });
}

void CursorSampleStore::applyButton(int buttonNumber, bool pressed)
{
    if (pressed)
        pressedButtonNumbers.insert(buttonNumber);
    else
        pressedButtonNumbers.erase(buttonNumber);
    isMousePressed = !pressedButtonNumbers.empty();
}

std::vector<HostTimeCursorSample> CursorSampleStore::drainUnexported()
{
    if (m_exportedSampleCount >= m_samples.size())
        return {};
    std::vector<HostTimeCursorSample> fresh(m_samples.begin() + static_cast<std::ptrdiff_t>(m_exportedSampleCount), m_samples.end());
    m_exportedSampleCount = m_samples.size();
    return fresh;
}

CursorRecording CursorSampleStore::finish(const std::vector<CursorVideoSegmentTiming>& videoSegments) const
{
    const auto count = static_cast<std::int64_t>(m_samples.size());
    const auto segmentCount = static_cast<std::int64_t>(videoSegments.size());
    if (!m_samples.empty() && !videoSegments.empty()) {
        const double cursorFirst = m_samples.front().hostTimeSeconds;
        const double videoFirst = videoSegments.front().firstHostTimeSeconds;
        sampleStoreLog().info("Cursor/video time base alignment: cursorFirstHost=" + fixedPointText(cursorFirst, 6) + " videoFirstHost="
            + fixedPointText(videoFirst, 6) + " offsetMs=" + fixedPointText((videoFirst - cursorFirst) * 1000, 2)
            + " segments=" + std::to_string(segmentCount));
    }
    if (!m_samples.empty()) {
        const double first = m_samples.front().hostTimeSeconds;
        const double last = m_samples.back().hostTimeSeconds;
        sampleStoreLog().info("Cursor host sample span: first=" + fixedPointText(first, 6) + " last=" + fixedPointText(last, 6)
            + " spanMs=" + fixedPointText((last - first) * 1000, 2) + " rawSamples=" + std::to_string(count));
    }
    auto mapped = CursorTimelineMapper::makeRenderableSamples(m_samples, videoSegments);
    const auto mappedCount = static_cast<std::int64_t>(mapped.size());
    CursorRecording recording(sampleRate, recordingSize, motionReferenceSize, referenceDisplayHeight, std::move(mapped));
    if (mappedCount == 0 && count > 0)
        sampleStoreLog().error("Cursor mapping produced no renderable samples from " + std::to_string(count) + " host samples (segments="
            + std::to_string(segmentCount) + ")");
    else
        sampleStoreLog().info("Cursor mapping rawHostSamples=" + std::to_string(count) + " mappedSamples=" + std::to_string(mappedCount)
            + " segments=" + std::to_string(segmentCount));
    return recording;
}

}
