#pragma once

#include "app/capture/merge/ExportContinuationBox.h"
#include "app/capture/merge/MergeResult.h"
#include "app/capture/merge/RecordingMergeService.h"
#include "app/capture/writer/SampleBufferWriter.h"

#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace kestrovane {

class MainExecutor;
class WorkerPool;

// The finish, validate and merge steps that a device recording's stop runs on its segments, as
// values so that a stop can be driven with other steps. Each is called on the main thread and
// completes there, once.
struct DeviceRecordingSegmentOperations {
    using ValidateCompletion = std::function<void(ExportOutcome)>;
    using MergeCompletion = RecordingMergeService::Completion<MergeResult>;

    // Finishes the writer's file within the time limit in seconds.
    std::function<void(const std::shared_ptr<SampleBufferWriter>&, double timeoutSeconds, SampleBufferWriter::FinishCompletion)> finish;
    // Succeeds when the file is a playable movie; read on the pool.
    std::function<void(const std::filesystem::path&, ValidateCompletion)> validate;
    // Joins the segments in order into the movie at the output URL.
    std::function<void(const std::vector<std::filesystem::path>& segments, const std::filesystem::path& outputURL, MergeCompletion)> merge;

    // The writer's own finish with no capture end, and the service's checks and merge; validate and
    // merge each keep a copy of the service of their own.
    DeviceRecordingSegmentOperations(const RecordingMergeService& service, WorkerPool&, MainExecutor&);
};

}
