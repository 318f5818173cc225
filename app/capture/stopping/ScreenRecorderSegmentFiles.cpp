#include "app/capture/ScreenRecorder.h"
#include "app/capture/input/RecordingInputSidecars.h"
#include "app/capture/writer/SampleBufferWriter.h"
#include "app/recovery/recordings/RecordingInputSidecarRemoval.h"
#include "app/recovery/recordings/TemporaryRecordingOwnershipRegistry.h"
#include "app/storage/durable/SharedRecoveryProcessLease.h"
#include "platform/fs/Url.h"

namespace kestrovane {

std::filesystem::path ScreenRecorder::makeOutputURL(const std::string& prefix)
{
    assertOnMainThread();
    try {
        return m_temporaryRecordingStore.makeTemporaryRecordingURL(prefix, now());
    } catch (const std::exception&) {
        // Whatever kept the folder from the recorder, the user can act only on the place.
        throw RecordingError::recordingFailedLocalizing("No writable save location found");
    }
}

void ScreenRecorder::cleanupRecordingFiles()
{
    assertOnMainThread();
    RecordingOutputSession& session = *m_recordingOutputSession;
    if (session.sampleBufferWriter)
        session.sampleBufferWriter->cancelWriting();
    session.sampleBufferWriter.reset();
    removeSegmentFiles();
    session.didRecordPartialFailure = false;
    session.segmentLossNotice.reset();
    session.salvagedSegmentRescueNotice.reset();
    // A retake while recording keeps the windows out of the capture that follows.
    if (!isRecording.get())
        endRecordingCaptureSuppression();
}

void ScreenRecorder::removeSegmentFiles()
{
    assertOnMainThread();
    // Without the lease another copy of the application may own these files: nothing is touched.
    if (auto* lease = m_temporaryRecordingStore.sharedRecoveryProcessLease())
        lease->requireMutationOwnership();
    auto& segmentURLs = m_recordingOutputSession->segmentURLs;
    std::vector<Url> files;
    files.reserve(segmentURLs.size());
    for (const auto& url : segmentURLs)
        files.push_back(Url::fileUrl(url.string()));
    RecordingMergeService::removeFiles(files);
    RecordingInputSidecar::removeSidecars(segmentURLs, m_fileSystem);
    // A sidecar write still queued (the close of a segment's sidecar hands it its last records) may
    // make the file after this removal: the sidecars go again once the queued writes are done.
    m_inputSidecars->whenWritesComplete([weakRecorder = weak_from_this(), urls = segmentURLs] {
        auto recorder = weakRecorder.lock();
        if (!recorder)
            return;
        if (auto* lease = recorder->m_temporaryRecordingStore.sharedRecoveryProcessLease()) {
            try {
                lease->requireMutationOwnership();
            } catch (const SharedRecoveryProcessLease::LeaseError&) {
                return;
            }
        }
        RecordingInputSidecar::removeSidecars(urls, recorder->m_fileSystem);
    });
    for (const auto& url : segmentURLs)
        TemporaryRecordingOwnershipRegistry::release(url);
    segmentURLs.clear();
    updateRecordingSessionJournal();
}

void ScreenRecorder::beginRecordingCaptureSuppression()
{
    assertOnMainThread();
    if (m_recordingCaptureSuppression) {
        m_recordingCaptureSuppression->refresh("recording");
        return;
    }
    // A screen cast cannot leave our windows out of a display's pictures, nor out of an area's, which are
    // cut from a display's: they are hidden instead. A window's cast shows that window alone.
    const auto& filter = m_captureTarget.contentFilter();
    const bool hidesWindows = displayRecordingsShowOurWindows() && (!filter || filter->style != CaptureContentFilter::Style::window);
    m_recordingCaptureSuppression = m_captureSurfaceSuppression->begin(false, hidesWindows);
}

void ScreenRecorder::endRecordingCaptureSuppression()
{
    assertOnMainThread();
    if (m_recordingCaptureSuppression && !m_recordingCaptureSuppression->isEnded())
        m_recordingCaptureSuppression->end();
    m_recordingCaptureSuppression.reset();
}

void ScreenRecorder::scheduleTemporaryRecordingCleanup(const std::optional<std::filesystem::path>& excludingCompletedURL)
{
    assertOnMainThread();
    // Read here, on the main thread, where the editor windows live.
    auto protectedURLs = m_openEditorTemporaryRecordingURLs();
    if (excludingCompletedURL)
        protectedURLs.push_back(*excludingCompletedURL);
    TemporaryRecordingStore::scheduleCleanup(protectedURLs, m_workerPool, m_notificationCenter,
        [store = m_temporaryRecordingStore] { return store; });
}

}
