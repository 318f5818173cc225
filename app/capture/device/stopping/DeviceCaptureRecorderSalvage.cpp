#include "app/capture/device/DeviceCaptureRecorder.h"

#include "app/capture/device/stopping/DeviceRecordingRescueContext.h"
#include "app/capture/session/handoff/RecordingCompletionNotice.h"
#include "platform/log/Breadcrumb.h"
#include "platform/log/Log.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <set>
#include <unordered_set>

namespace kestrovane {

// Which segments of a stopped recording are still usable, setting the others aside, and where the
// dropped ones lay on the recorded timeline.

namespace {

std::vector<std::filesystem::path> salvagePaths(const std::vector<Url>& urls)
{
    std::vector<std::filesystem::path> result;
    result.reserve(urls.size());
    for (const auto& url : urls)
        result.emplace_back(url.path());
    return result;
}

}

struct DeviceCaptureRecorder::SalvageRun {
    std::optional<std::filesystem::path> failedSegmentURL;
    std::vector<std::filesystem::path> segments;
    std::unordered_set<Url> unusable;
    std::size_t next = 0;
    SalvagePlanCompletion completion;
};

void DeviceCaptureRecorder::planSegmentSalvage(std::optional<std::filesystem::path> failedSegmentURL, SalvagePlanCompletion completion)
{
    assertOnMainThread();
    if (m_segmentURLs.size() < 2)
        return completion(std::nullopt);
    validateNextSalvageSegment(std::make_shared<SalvageRun>(SalvageRun { std::move(failedSegmentURL), m_segmentURLs, {}, 0, std::move(completion) }));
}

void DeviceCaptureRecorder::validateNextSalvageSegment(const std::shared_ptr<SalvageRun>& run)
{
    // The failed segment is unusable without a look; the others are checked one after the other, as
    // each check reads a whole movie.
    while (run->next < run->segments.size() && run->failedSegmentURL == run->segments[run->next])
        run->unusable.insert(Url::fileUrl(run->segments[run->next++].string()));
    if (run->next == run->segments.size()) {
        std::vector<Url> segments;
        segments.reserve(run->segments.size());
        for (const auto& url : run->segments)
            segments.push_back(Url::fileUrl(url.string()));
        return run->completion(RecordingSegmentSalvage::plan(segments, run->unusable));
    }
    const auto index = run->next++;
    m_segmentOperations.validate(run->segments[index], [weakRecorder = weak_from_this(), run, index](ExportOutcome failure) {
        auto recorder = weakRecorder.lock();
        if (!recorder)
            return;
        if (failure) {
            log().error("Device stop: segment %{public}ld of %{public}ld is unusable — %{private}s",
                { publicField("index", static_cast<std::int64_t>(index)), publicField("count", static_cast<std::int64_t>(run->segments.size())),
                    privateField("error", failure->message()) });
            run->unusable.insert(Url::fileUrl(run->segments[index].string()));
        }
        recorder->validateNextSalvageSegment(run);
    });
}

void DeviceCaptureRecorder::commitSegmentSalvage(const RecordingSegmentSalvage& salvage)
{
    assertOnMainThread();
    const auto dropped = salvagePaths(salvage.dropped);
    const auto notice = rescueRecordingFiles(dropped, DeviceRecordingRescueContext::stopDamagedSegment);
    m_segmentURLs = salvagePaths(salvage.kept);
    m_recordedMediaSeconds = 0;
    for (const auto& url : m_segmentURLs) {
        if (const auto duration = m_recordedSegmentDurations.find(standardizedPath(url)); duration != m_recordedSegmentDurations.end())
            m_recordedMediaSeconds += duration->second;
    }
    updateJournal();
    m_segmentLossNotice = segmentLossNoticeMessage(salvage.lostOnlyTheEnd,
        notice ? std::optional(notice->directoryURL) : std::nullopt);
    // The loss is announced once, by the completion notice, and not again as a pending rescue.
    m_salvagedSegmentRescueNotice = notice;
    m_latestRescueNotice.reset();
    const auto kept = static_cast<std::int64_t>(m_segmentURLs.size());
    const auto droppedCount = static_cast<std::int64_t>(dropped.size());
    log().error("Device stop kept %{public}ld segments; rescued %{public}ld damaged segments",
        { publicField("kept", kept), publicField("dropped", droppedCount) });
    addBreadcrumb("recording.finalize", "device kept good segments",
        { { "keptSegments", kept }, { "droppedSegments", droppedCount }, { "lostOnlyTheEnd", salvage.lostOnlyTheEnd } });
}

void DeviceCaptureRecorder::applySegmentTimelineCutIfNeeded()
{
    assertOnMainThread();
    const auto& order = m_recordedSegmentOrder.empty() ? m_segmentURLs : m_recordedSegmentOrder;
    std::set<std::string> kept;
    for (const auto& url : m_segmentURLs)
        kept.insert(standardizedPath(url));
    if (std::ranges::all_of(order, [&](const std::filesystem::path& url) { return kept.contains(standardizedPath(url)); }))
        return;
    std::vector<RecordingTimelineCut::Segment> segments;
    segments.reserve(order.size());
    for (const auto& url : order) {
        const auto key = standardizedPath(url);
        const auto duration = m_recordedSegmentDurations.find(key);
        segments.push_back({ !kept.contains(key), duration == m_recordedSegmentDurations.end() ? std::nullopt : std::optional(duration->second) });
    }
    onRecordedTimelineCut(RecordingTimelineCut(segments));
}

}
