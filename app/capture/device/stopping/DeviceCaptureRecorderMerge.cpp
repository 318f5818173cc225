#include "app/capture/device/DeviceCaptureRecorder.h"

#include "app/capture/device/stopping/DeviceRecordingRescueContext.h"
#include "app/capture/errors/RecordingError.h"
#include "app/capture/merge/MergeCapacityShortfall.h"
#include "app/capture/session/handoff/AlternateMergeAdoption.h"
#include "platform/fs/FileSystem.h"
#include "platform/log/Log.h"

#include <algorithm>
#include <set>

namespace kestrovane {

// The room for a merge, the check that a finished file plays, the merge of the segments and the
// adoption of a merged file written under another name than asked.

namespace {

// A step's failure, thrown with its code and message.
std::exception_ptr thrownStepFailure(const ExportOutcome& failure)
{
    return std::make_exception_ptr(Error(*failure));
}

}

void DeviceCaptureRecorder::requireMergeCapacity(const std::vector<std::filesystem::path>& segments, const std::filesystem::path& outputURL)
{
    assertOnMainThread();
    const auto shortfall = mergeCapacityShortfall(segments, outputURL, m_fileSystem, mergeCapacityProbe);
    if (!shortfall)
        return;
    log().error("Device stop: not enough space to merge %{public}ld segments (segments=%{public}lld required=%{public}lld available=%{public}lld)",
        { publicField("count", static_cast<std::int64_t>(segments.size())), publicField("segments", shortfall->segmentBytes),
            publicField("required", shortfall->required), publicField("available", shortfall->available) });
    const std::set<std::string> rescued = [&] {
        std::set<std::string> paths;
        for (const auto& segment : segments)
            paths.insert(standardizedPath(segment));
        return paths;
    }();
    rescueAfterFailedStep(segments, DeviceRecordingRescueContext::stopInsufficientMergeSpace, [&](std::vector<std::filesystem::path>& segmentURLs) {
        std::erase_if(segmentURLs, [&](const std::filesystem::path& url) { return rescued.contains(standardizedPath(url)); });
    });
    throw RecordingError::recordingFailed(
        localized("There isn’t enough free disk space to combine the recording, so its parts were kept as separate files."));
}

void DeviceCaptureRecorder::validateCompleted(const std::filesystem::path& url, StepCompletion completion)
{
    assertOnMainThread();
    m_segmentOperations.validate(url, [weakRecorder = weak_from_this(), url, completion = std::move(completion)](ExportOutcome failure) {
        auto recorder = weakRecorder.lock();
        if (!recorder)
            return;
        if (!failure)
            return completion(nullptr);
        auto files = std::vector { url };
        files.insert(files.end(), recorder->m_segmentURLs.begin(), recorder->m_segmentURLs.end());
        try {
            // The rescue moves a file once, also when the checked file is the single segment.
            recorder->rescueAfterFailedStep(files, DeviceRecordingRescueContext::stopValidationFailed,
                [](std::vector<std::filesystem::path>& segmentURLs) { segmentURLs.clear(); });
        } catch (...) {
            return completion(std::current_exception());
        }
        completion(thrownStepFailure(failure));
    });
}

void DeviceCaptureRecorder::mergeCompleted(const std::vector<std::filesystem::path>& segments, const std::filesystem::path& outputURL,
    MergeCompletion completion)
{
    assertOnMainThread();
    m_segmentOperations.merge(segments, outputURL,
        [weakRecorder = weak_from_this(), segments, outputURL, completion = std::move(completion)](std::optional<MergeResult> result, ExportOutcome error) {
            auto recorder = weakRecorder.lock();
            if (!recorder)
                return;
            if (result) {
                // The merge kept the sound tracks there were: the completion notice mentions what was lost.
                if (result->audioTrackMismatchDetected)
                    recorder->m_didRecordPartialFailure = true;
                return completion(std::filesystem::path(result->url.path()), nullptr);
            }
            auto files = std::vector { outputURL };
            files.insert(files.end(), segments.begin(), segments.end());
            try {
                recorder->rescueAfterFailedStep(files, DeviceRecordingRescueContext::stopMergeFailed, [&](std::vector<std::filesystem::path>& segmentURLs) {
                    std::erase_if(segmentURLs, [&](const std::filesystem::path& url) { return std::ranges::find(segments, url) != segments.end(); });
                });
            } catch (...) {
                return completion(std::nullopt, std::current_exception());
            }
            completion(std::nullopt, error ? thrownStepFailure(error)
                                            : std::make_exception_ptr(RecordingError::recordingFailed(recorder->localized("Couldn’t combine the recording"))));
        });
}

void DeviceCaptureRecorder::adoptAlternateMergeResult(const std::filesystem::path& merged, const std::filesystem::path& replacing)
{
    assertOnMainThread();
    kestrovane::adoptAlternateMergeResult(
        merged, replacing, [&] { updateJournal(merged); },
        [&] { rescueRecordingFiles({ merged }, DeviceRecordingRescueContext::stopAlternateMergeJournalFailed); });
}

}
