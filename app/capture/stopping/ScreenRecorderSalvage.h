#pragma once

#include "app/model/recording/RecordedHostTimeFilter.h"
#include "app/model/recording/RecordingSegmentSalvage.h"
#include "app/model/recording/RecordingTimelineCut.h"
#include "platform/fs/Url.h"
#include "platform/time/Iso8601.h"

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string_view>
#include <unordered_set>
#include <vector>

namespace kestrovane {

class FileSystem;
class MainExecutor;
class RecordingMergeService;
class RecordingRescueStore;
class WorkerPool;
struct RecordingOutputSession;
struct RecordingRescueNotice;

// What a stopped screen recording of several segments keeps when some are damaged, and whether its
// segments fit a merge. The damaged segments, or all of them when the merge does not fit, go to rescue
// storage; the segments and the journal keep what is left. Owned by the recorder, on the main thread.
class ScreenRecorderSalvage : public std::enable_shared_from_this<ScreenRecorderSalvage> {
public:
    using MergeCapacityProbe = std::function<std::optional<std::int64_t>(const std::filesystem::path&)>;

    // What the salvage reaches of its recorder.
    class Host {
    public:
        virtual ~Host() = default;
        // Moves the files to rescue storage, answering the notice of the rescue; throws the rescue's error.
        virtual std::optional<RecordingRescueNotice> rescueRecordingFiles(const std::vector<std::filesystem::path>&, std::string_view context) = 0;
        // Writes the segments that are left to the journal; throws its error.
        virtual void updateRecordingSessionJournal() = 0;
        virtual void recordedTimelineCut(const RecordingTimelineCut&) = 0;
        virtual Iso8601::Instant now() const = 0;
    };

    struct Services {
        MainExecutor& mainExecutor;
        WorkerPool& workerPool;
        FileSystem& fileSystem;
        std::shared_ptr<const RecordingMergeService> mergeService;
        RecordingRescueStore& rescueStore;
        RecordingOutputSession& outputSession;
        MergeCapacityProbe mergeCapacityProbe;
    };

    struct SegmentSalvagePlan {
        RecordingSegmentSalvage salvage;
        RecordingTimelineCut cut;
        // None when no kept segment has a usable timing.
        std::optional<RecordedHostTimeFilter> keptHostTimes;
    };
    using SalvagePlanCompletion = std::function<void(std::optional<SegmentSalvagePlan>)>;

    static std::shared_ptr<ScreenRecorderSalvage> make(Services, Host&);
    ScreenRecorderSalvage(const ScreenRecorderSalvage&) = delete;
    ScreenRecorderSalvage& operator=(const ScreenRecorderSalvage&) = delete;

    // Validates the segments one after the other (the failed one is unusable without asking) and plans
    // what to keep; none when nothing is to be salvaged. A plan drops the dropped segments' timings.
    void planSegmentSalvage(std::optional<std::filesystem::path> failedSegmentURL, SalvagePlanCompletion);
    // Rescues the dropped segments and keeps the loss notice; throws the rescue's or journal's error.
    void commitSegmentSalvage(const SegmentSalvagePlan&, bool tailFinalizeFailed);
    // Returns when the merged movie fits; otherwise rescues the segments and throws.
    void requireMergeCapacity(const std::vector<std::filesystem::path>& segments, const std::filesystem::path& outputURL);
    void acknowledgeSalvagedSegmentRescueNotice(const RecordingRescueNotice&);

    const MergeCapacityProbe& mergeCapacityProbe() const { return m_mergeCapacityProbe; }

private:
    ScreenRecorderSalvage(Services, Host&);
    struct SalvageRun;
    void validateNextSalvageSegment(const std::shared_ptr<SalvageRun>&);
    std::optional<SegmentSalvagePlan> makeSegmentSalvagePlan(const std::unordered_set<Url>& unusable);
    void assertOnMainThread() const;

    MainExecutor& m_mainExecutor;
    WorkerPool& m_workerPool;
    FileSystem& m_fileSystem;
    std::shared_ptr<const RecordingMergeService> m_mergeService;
    RecordingRescueStore& m_rescueStore;
    RecordingOutputSession& m_session;
    MergeCapacityProbe m_mergeCapacityProbe;
    Host& m_host;
};

}
