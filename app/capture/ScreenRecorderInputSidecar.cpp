#include "app/capture/geometry/WindowCornerRadiusProbe.h"
#include "app/capture/input/RecordingInputSidecarRebuild.h"
#include "app/capture/input/RecordingInputSidecarSession.h"
#include "app/capture/ScreenRecorder.h"
#include "platform/exec/WorkerPool.h"

#include <exception>

namespace kestrovane {

void ScreenRecorder::beginInputSidecar(const std::filesystem::path& segmentURL)
{
    assertOnMainThread();
    closeInputSidecar();
    const auto& cursorRecording = m_cursorTracker->cursorRecording();
    if (!cursorRecording)
        return;
    const bool isWindowFilter = m_captureTarget.contentFilter() && m_captureTarget.contentFilter()->style == CaptureContentFilter::Style::window;
    const RecordingInputSidecar::Header header {
        .sampleRate = cursorRecording->sampleRate(),
        .recordingWidth = cursorRecording->recordingSize().width,
        .recordingHeight = cursorRecording->recordingSize().height,
        .motionReferenceWidth = cursorRecording->motionReferenceSize().width,
        .motionReferenceHeight = cursorRecording->motionReferenceSize().height,
        .referenceDisplayHeight = cursorRecording->referenceDisplayHeight(),
        // A cropped window is recorded like an area.
        .isWindowCapture = isWindowFilter && !m_captureTarget.windowSourceRect(),
        .preservesAlpha = m_recordingStateStore->activeRecordingPreservesAlpha,
        .pixelScale = m_captureTarget.contentFilter() ? m_captureTarget.contentFilter()->pointPixelScale : 2.0,
        .windowCornerRadius = WindowCornerRadiusProbe::measuredValue(),
    };
    m_inputSidecar->begin(segmentURL, header);
}

void ScreenRecorder::closeInputSidecar()
{
    assertOnMainThread();
    RecordingInputSidecarSession& session = *m_inputSidecar;
    if (!session.writer)
        return;
    auto writer = std::exchange(session.writer, nullptr);
    const auto segmentURL = std::exchange(session.segmentURL, std::nullopt);
    std::optional<CursorVideoSegmentTiming> timing;
    if (segmentURL) {
        const auto& timings = m_recordingOutputSession->segmentTimings;
        for (auto entry = timings.rbegin(); entry != timings.rend(); ++entry) {
            if (entry->url == Url::fileUrl(segmentURL->string())) {
                timing = entry->timing;
                break;
            }
        }
    }
    // The close holds its own writer: a newer segment's sidecar may be open by the time it runs.
    session.enqueue([weakRecorder = weak_from_this(), weakSession = std::weak_ptr(m_inputSidecar), writer, timing](std::function<void()> done) {
        auto recorder = weakRecorder.lock();
        auto records = recorder ? recorder->pendingInputRecords(timing) : std::vector<RecordingInputSidecar::Record> {};
        auto closeWriter = [writer, records = std::move(records)] {
            writer->append(records);
            writer->close();
        };
        if (auto session = weakSession.lock())
            session->runFileWork(std::move(closeWriter), std::move(done));
        else
            closeWriter();
    });
}

void ScreenRecorder::flushInputSidecarOnTick()
{
    assertOnMainThread();
    RecordingInputSidecarSession& session = *m_inputSidecar;
    if (!session.writer)
        return;
    if (++session.ticksSinceFlush < 2)
        return;
    session.ticksSinceFlush = 0;
    session.enqueue([weakRecorder = weak_from_this(), writer = session.writer](std::function<void()> done) {
        auto recorder = weakRecorder.lock();
        if (!recorder) {
            done();
            return;
        }
        recorder->appendPendingInput(writer, std::nullopt, std::move(done));
    });
}

std::vector<RecordingInputSidecar::Record> ScreenRecorder::pendingInputRecords(const std::optional<CursorVideoSegmentTiming>& segmentTiming)
{
    RecordingInputSidecarSession& session = *m_inputSidecar;
    std::vector<RecordingInputSidecar::Keystroke> keystrokes;
    if (m_keystrokeTracker) {
        auto [recorded, nextIndex] = m_keystrokeTracker->sidecarKeystrokes(session.keystrokeExportIndex);
        keystrokes = std::move(recorded);
        session.keystrokeExportIndex = nextIndex;
    }
    const auto samples = m_cursorTracker->drainUnexportedSamples();
    std::vector<RecordingInputSidecar::Record> records;
    records.reserve(samples.size() + keystrokes.size() + 1);
    for (const auto& sample : samples)
        records.emplace_back(sample);
    for (auto& keystroke : keystrokes)
        records.emplace_back(std::move(keystroke));
    if (segmentTiming)
        records.emplace_back(*segmentTiming);
    return records;
}

void ScreenRecorder::appendPendingInput(const std::shared_ptr<RecordingInputSidecarWriter>& writer,
    const std::optional<CursorVideoSegmentTiming>& segmentTiming, std::function<void()> done)
{
    m_inputSidecar->runFileWork([writer, records = pendingInputRecords(segmentTiming)] { writer->append(records); }, std::move(done));
}

void ScreenRecorder::mergeInputSidecars(const std::vector<std::filesystem::path>& segmentURLs, const std::filesystem::path& mergedURL,
    std::function<void()> completion)
{
    assertOnMainThread();
    std::vector<std::filesystem::path> sources;
    sources.reserve(segmentURLs.size());
    for (const auto& url : segmentURLs)
        sources.push_back(RecordingInputSidecar::sidecarURL(url));
    m_workerPool.submit([sources = std::move(sources), target = RecordingInputSidecar::sidecarURL(mergedURL), fileSystem = &m_fileSystem,
                            executor = &m_mainExecutor, completion = std::move(completion)]() mutable {
        try {
            RecordingInputSidecar::concatenate(sources, target, *fileSystem);
        } catch (const std::exception&) {
            // The merged movie then has no joined sidecar; the recording itself is whole.
        }
        executor->post(std::move(completion));
    });
}

}
