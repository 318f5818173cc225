#include "app/capture/device/DeviceRecordingSegmentOperations.h"

#include "platform/exec/MainExecutor.h"
#include "platform/exec/WorkerPool.h"

namespace kestrovane {

namespace {

Url fileURL(const std::filesystem::path& path)
{
    return Url::fileUrl(path.string());
}

}

DeviceRecordingSegmentOperations::DeviceRecordingSegmentOperations(const RecordingMergeService& service, WorkerPool& pool, MainExecutor& executor)
    : finish([](const std::shared_ptr<SampleBufferWriter>& writer, double timeoutSeconds, SampleBufferWriter::FinishCompletion completion) {
        writer->finishWriting(timeoutSeconds, std::nullopt, {}, std::move(completion));
    })
    , validate([service, &pool, &executor](const std::filesystem::path& url, ValidateCompletion completion) {
        // Reading the movie is file work: on the pool, with the answer back on the main thread.
        pool.submit([service, url, &executor, completion = std::move(completion)]() mutable {
            ExportOutcome failure;
            try {
                service.validatePlayableVideoFile(fileURL(url));
            } catch (...) {
                failure = currentExportError();
            }
            executor.post([failure = std::move(failure), completion = std::move(completion)] { completion(failure); });
        });
    })
    , merge([service](const std::vector<std::filesystem::path>& segments, const std::filesystem::path& outputURL, MergeCompletion completion) {
        std::vector<Url> urls;
        urls.reserve(segments.size());
        for (const auto& segment : segments)
            urls.push_back(fileURL(segment));
        service.mergeSegmentsWithDiagnostics(urls, fileURL(outputURL), {}, std::move(completion));
    })
{
}

}
