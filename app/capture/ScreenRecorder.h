#pragma once

#include "app/capture/ScreenRecorderServices.h"
#include "app/capture/audio/MicrophoneCaptureMonitor.h"
#include "app/capture/audio/MicrophoneInputDevice.h"
#include "app/capture/errors/RecordingError.h"
#include "app/capture/errors/RecordingErrorMapper.h"
#include "app/capture/errors/RecordingHealthStatus.h"
#include "app/capture/geometry/CaptureFilterGeometry.h"
#include "app/capture/input/CursorTracker.h"
#include "app/capture/input/KeystrokeTracking.h"
#include "app/capture/merge/RecordingMergeService.h"
#include "app/capture/permissions/CaptureSurfaceSuppressionCoordinator.h"
#include "app/capture/permissions/CaptureSurfaceSuppressionToken.h"
#include "app/capture/permissions/ScreenCaptureAccess.h"
#include "app/capture/session/RecordingOutputSession.h"
#include "app/capture/session/RecordingReconnectBudget.h"
#include "app/capture/session/RecordingSessionCoordinator.h"
#include "app/capture/session/RecordingSessionSnapshot.h"
#include "app/capture/session/RecordingStateStore.h"
#include "app/capture/session/ScreenRecordingLifecycle.h"
#include "app/capture/session/TerminableRecorder.h"
#include "app/capture/session/stopping/RecordingStreamStopper.h"
#include "app/capture/targets/RecordingCaptureTarget.h"
#include "app/model/recording/CursorRecording.h"
#include "app/model/recording/KeystrokeRecording.h"
#include "app/model/recording/RecordingCompletionOutcome.h"
#include "app/model/recording/RecordingTimelineCut.h"
#include "app/model/recording/TerminalCursorClickSuppressionTarget.h"
#include "app/recovery/recordings/RecordingRescueStore.h"
#include "app/recovery/recordings/RecordingSessionJournal.h"
#include "app/recovery/recordings/TemporaryRecordingStore.h"
#include "platform/capture/CaptureContentFilter.h"
#include "platform/capture/CaptureStream.h"
#include "platform/capture/WindowCaptureCrop.h"
#include "platform/capture/X11MonitorList.h"
#include "platform/geometry/Rect.h"
#include "platform/geometry/Size.h"
#include "platform/signal/PublishedProperty.h"
#include "platform/time/Iso8601.h"

#include <cstdint>
#include <exception>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <stop_token>
#include <string>
#include <string_view>
#include <vector>

namespace kestrovane {

class DefaultsReading;
class Error;
class FileSystem;
class Log;
class MainExecutor;
class NotificationCenter;
class RecordingContentFilters;
class RecordingContentPicker;
class RecordingDurationClock;
class RecordingInputSidecars;
class RecordingSystemSleep;
class RecordingTargetDisplays;
class SampleBufferWriter;
class ScreenRecorderSalvage;
class SerialQueue;
struct ScreenCaptureErrorSnapshot;
class WorkerPool;

// The one object through which the application records a display, a window or an area of the screen.
// The application state makes it once, keeps it for the life of the process and installs its
// callbacks; views follow its published properties; the capture toolbar, the recording overlay,
// automation and the quit path call its operations, which live in one file per concern.
//
// Every state change of a recording goes through transitionLifecycle(), which derives the published
// recording flags from the lifecycle phase; a recording ends with exactly one completion outcome.
//
// Confined to the main executor, and always held by a shared pointer (make()): tasks it posts hold it
// weakly and do nothing once it is gone. Its three holders are destroyed on the main thread even when
// the last reference goes elsewhere.
class ScreenRecorder : public std::enable_shared_from_this<ScreenRecorder> {
public:
    using DisplayID = std::uint32_t;
    using WindowID = std::uint32_t;

    // One display offered for recording; two are the same display when their identifiers are.
    struct DisplayInfo {
        DisplayID id = 0;
        X11Monitor display;
        std::string name;
        bool isMain = false;

        bool operator==(const DisplayInfo& other) const { return id == other.id; }
    };

    using PermissionStatus = ScreenCapturePermissionStatus;

    using Services = ScreenRecorderServices;
    using MergeCapacityProbe = ScreenRecorderServices::MergeCapacityProbe;
    using ScreenListProvider = ScreenRecorderServices::ScreenListProvider;
    using CaptureStreamFactory = ScreenRecorderServices::CaptureStreamFactory;
    using SegmentWriterFactory = ScreenRecorderServices::SegmentWriterFactory;
    using SystemSleepObserverFactory = ScreenRecorderServices::SystemSleepObserverFactory;
    using WindowOwnerProbe = ScreenRecorderServices::WindowOwnerProbe;

    // A new recorder, initialised as init() describes: every field at its initial value, then the
    // stored capture defaults applied, the picker set up and the sleep observers installed.
    static std::shared_ptr<ScreenRecorder> make(Services = Services::live());
    ~ScreenRecorder();
    ScreenRecorder(const ScreenRecorder&) = delete;
    ScreenRecorder& operator=(const ScreenRecorder&) = delete;

    // Announced before every change of a published property.
    const Signal<>& objectWillChange() const { return m_objectWillChange; }

private:
    Signal<> m_objectWillChange;

public:
    // Published state. isRecording, isPreparingRecording, isFinalizingStop and isReconnecting follow the
    // lifecycle; isRecording, isPaused, recordingDuration and activeAreaRect are copied into the state
    // store on every assignment.
    PublishedProperty<bool> isRecording { m_objectWillChange, false };
    PublishedProperty<bool> isPreparingRecording { m_objectWillChange, false };
    PublishedProperty<double> recordingDuration { m_objectWillChange, 0 };
    PublishedProperty<bool> isReconnecting { m_objectWillChange, false };
    PublishedProperty<bool> isFinalizingStop { m_objectWillChange, false };
    PublishedProperty<bool> hasContentFilter { m_objectWillChange, false };
    PublishedProperty<std::optional<std::string>> errorMessage { m_objectWillChange };
    PublishedProperty<bool> isPaused { m_objectWillChange, false };
    PublishedProperty<bool> needsAreaSelection { m_objectWillChange, false };
    PublishedProperty<std::optional<Rect>> activeAreaRect { m_objectWillChange };
    PublishedProperty<bool> capturesMicrophone { m_objectWillChange, false };
    PublishedProperty<bool> capturesSystemAudio { m_objectWillChange, false };
    // Switched off during a recording that records keystrokes, it stops the keystroke tracking at
    // once; switched on again, it changes nothing for that recording.
    PublishedProperty<bool> recordsKeystrokes { m_objectWillChange, true };
    PublishedProperty<std::optional<CursorRecording>> lastCursorRecording { m_objectWillChange };
    PublishedProperty<std::optional<KeystrokeRecording>> lastKeystrokeRecording { m_objectWillChange };
    PublishedProperty<PermissionStatus> permissionStatus { m_objectWillChange, PermissionStatus::notDetermined };
    // What the capture backend cannot record, said once for the recorder's life: on a Wayland desktop no
    // client reads clicks or keystrokes, so none are recorded and the keystroke overlay is unavailable.
    PublishedProperty<std::optional<std::string>> inputCaptureNotice { m_objectWillChange };
    // Why the screen cannot be captured on this desktop at all (no screen cast portal); none otherwise.
    PublishedProperty<std::optional<std::string>> screenCaptureUnavailableNotice { m_objectWillChange };
    // Why no single window can be captured on this desktop (its portal casts none); none otherwise.
    PublishedProperty<std::optional<std::string>> windowCaptureUnavailableNotice { m_objectWillChange };
    // Why no screenshot of a screen or an area can be taken on this desktop (neither its screen cast nor
    // its Screenshot portal is there); none otherwise.
    PublishedProperty<std::optional<std::string>> screenshotUnavailableNotice { m_objectWillChange };
    static constexpr const char* waylandInputNotice
        = "Clicks and keystrokes aren\u2019t recorded on this desktop: Wayland lets no application read them. The pointer is recorded where the desktop describes it.";

    // Installed by the application state after it made the recorder; each runs on the main thread.
    // Until then a completion is dropped with a fault-level line and the others do nothing.
    std::function<void(RecordingCompletionOutcome)> onRecordingCompletion;
    std::function<void(const RecordingTimelineCut&)> onRecordedTimelineCut;
    std::function<void()> onCriticalDiskSpaceAutoStop;
    std::function<void()> onWriterFailureAutoStop;
    std::function<void(const RecordingTerminationReason&)> onAutoStopWillNotify;

    // Lifecycle and completion delivery.

    // Applies the event; a refused event changes nothing, is logged, and answers false.
    bool transitionLifecycle(const ScreenRecordingLifecycle::Event&);
    const ScreenRecordingLifecycle& lifecycle() const { return m_lifecycle; }
    // Delivers the outcome to onRecordingCompletion, in a task of its own after this returns, unless
    // an outcome was already delivered for this recording.
    void notifyRecordingCompletion(RecordingCompletionOutcome);
    // Takes the single delivery without delivering: false, logged, when it was already taken. The
    // taker runs onRecordingCompletion itself, in a task of its own.
    bool claimRecordingCompletionDelivery(const RecordingCompletionOutcome&);
    // The notice for a finished recording from the caller's text, the segment-loss notice and the
    // partial-failure notice; the last two are consumed.
    std::optional<std::string> consumeRecordingCompletionNoticeMessage(const std::optional<std::string>& primary);

    // The stop classification and notices, made on first use.
    const RecordingErrorMapper& errorMapper();

    // Holders and collaborators.
    RecordingStateStore& recordingStateStore() { return *m_recordingStateStore; }
    const RecordingStateStore& recordingStateStore() const { return *m_recordingStateStore; }
    RecordingOutputSession& recordingOutputSession() { return *m_recordingOutputSession; }
    const RecordingOutputSession& recordingOutputSession() const { return *m_recordingOutputSession; }
    const std::shared_ptr<MicrophoneCaptureMonitor>& microphoneMonitor() const { return m_microphoneMonitor; }
    const TemporaryRecordingStore& temporaryRecordingStore() const { return m_temporaryRecordingStore; }
    const RecordingRescueStore& rescueStore() const { return m_rescueStore; }
    const RecordingSessionJournal& sessionJournal() const { return m_sessionJournal; }
    const RecordingMergeService& mergeService() const { return *m_mergeService; }
    bool hasDeliveredTerminalCompletion() const { return m_hasDeliveredTerminalCompletion; }

    // Which display the recording is on: display resolution, the start event and the overlay's display.
    RecordingTargetDisplays& displays() { return *m_displays; }
    const RecordingTargetDisplays& displays() const { return *m_displays; }

    // The recording's target, written by the target-specific starts; the application state clears the
    // two displays when it leaves the recording screen.
    RecordingCaptureTarget& captureTarget() { return m_captureTarget; }
    const RecordingCaptureTarget& captureTarget() const { return m_captureTarget; }
    const std::optional<Rect>& activeCursorTrackingRect() const { return m_activeCursorTrackingRect; }
    const std::optional<RecordingError>& pendingStreamFailureDuringStart() const { return m_pendingStreamFailureDuringStart; }
    const std::shared_ptr<CursorTracker>& cursorTracker() const { return m_cursorTracker; }

    // Starting a recording. Each completion runs once, on the main thread, with the result or the error;
    // none runs once the recorder is gone.

    // One started segment: its file, and what the cursor tracker maps onto its frames.
    struct SegmentCaptureStart {
        std::filesystem::path url;
        // Global top-left points.
        Rect cursorTrackingRect;
        std::optional<DisplayID> trackingDisplayID;
        // The output size in pixels, even on both sides.
        Size motionReferenceSize;
        double referenceDisplayHeight = 0;
    };
    using SegmentStartCompletion = std::function<void(std::optional<SegmentCaptureStart>, std::exception_ptr)>;
    using StartCompletion = std::function<void(std::optional<std::filesystem::path>, std::exception_ptr)>;
    using TargetCompletion = std::function<void(std::exception_ptr)>;

    // Claims, configures and starts one segment of the filter's content into its own writer, with the
    // cursor and keystroke tracking; a failure undoes everything it did before it is reported.
    void startNewSegmentCapture(const CaptureContentFilter& filter, bool refreshDisplayFilterBeforeStart, SegmentStartCompletion);
    // Turns the prepared content filter into a live recording and answers the first segment's file; a
    // failed start leaves no recording, file, hold, journal entry, suppression or stream behind.
    void startRecording(bool refreshDisplayFilterBeforeStart, std::optional<bool> recordsKeystrokesOverride, StartCompletion);
    RecordingSessionSnapshot makeSessionSnapshot() const;
    // Writes every field back to its home, the flags first and the counters last.
    void applySessionSnapshot(const RecordingSessionSnapshot&);
    // Undoes a segment whose stream started but whose recording was never published; never fails.
    void tearDownUnpublishedStart(const std::filesystem::path& segmentURL, std::function<void()> completion);

    // System sleep and wake: what a sleep does to the recording, and the ban on starts and resumes
    // until the wake.
    RecordingSystemSleep& systemSleep() { return *m_systemSleep; }
    const RecordingSystemSleep& systemSleep() const { return *m_systemSleep; }

    // The duration timer and the published recording health.
    RecordingDurationClock& duration() { return *m_duration; }
    const RecordingDurationClock& duration() const { return *m_duration; }

    // Input sidecars: beside every segment movie, the raw cursor samples and shortcuts of the segment.

    // Closes any open sidecar, then opens the segment's with the capture target's picture; none without
    // a cursor recording.
    void beginInputSidecar(const std::filesystem::path& segmentURL);
    // Closes the open sidecar, ending it with the segment's timing when that was recorded.
    void closeInputSidecar();
    RecordingInputSidecars& inputSidecars() { return *m_inputSidecars; }

    // Writer finalization. Ending a segment stops its stream and finishes its writer, each bounded by
    // limits that grow with the recording's length (`context` names the caller: "Stop", "Pause").

    // None when the writer finished its file (or there was none); else the error that lost the file.
    using FinalizeCompletion = std::function<void(std::shared_ptr<const Error>)>;
    // Stops the stream, when there is one, then ends the capture of the session's writer and finishes
    // it. A stream that does not confirm its stop, or reports an error stopping, still has its writer
    // finished: only a failed finish fails. The writer stays in the session.
    void stopAndFinalizeWriter(const std::shared_ptr<CaptureStream>& activeStream, double recordingDuration, const std::string& context,
        std::stop_token cancellation, FinalizeCompletion);
    void stopCaptureWithTimeout(const std::shared_ptr<CaptureStream>& stream, double softTimeoutSeconds, double hardTimeoutSeconds,
        const std::string& context, std::stop_token cancellation, RecordingStreamStopper::Continuation);
    // Keeps the finished segment's timing for the trackers and the salvage; never fails.
    void appendCursorVideoSegmentTiming(const std::shared_ptr<SampleBufferWriter>& writer, const std::string& context);

    // Validation and merge. A file that fails is never deleted or dropped: it goes to rescue storage
    // with the segments it came from, the segments and the journal keep what is left, the completion
    // notices are reset, and the failure is answered (or the rescue's or journal's error, which
    // replaces it).

    // None when the movie plays.
    using RecordingStepCompletion = std::function<void(std::shared_ptr<const Error>)>;
    void validateCompletedRecordingVideoFile(const std::filesystem::path& url, RecordingStepCompletion);
    // The movie the merge really wrote, or the failure.
    using MergeCompletion = std::function<void(std::optional<std::filesystem::path>, std::shared_ptr<const Error>)>;
    void mergeCompletedRecordingSegments(const std::vector<std::filesystem::path>& segments, const std::filesystem::path& outputURL,
        MergeCompletion);
    // The alternate becomes the recording's merged file, held and journaled; the requested one loses
    // its hold. Throws the journal's error after rescuing the alternate alone (or the rescue's error).
    void adoptAlternateMergeResult(const std::filesystem::path& alternate, const std::filesystem::path& requested);

    // Segment salvage and merge capacity. A stopped recording of several segments keeps its good
    // segments when others are damaged: those go to rescue storage and the timeline is cut.
    ScreenRecorderSalvage& salvage() { return *m_salvage; }
    const ScreenRecorderSalvage& salvage() const { return *m_salvage; }
    // The timings of the segments, in order: after a salvage plan, of the kept ones only.
    std::vector<CursorVideoSegmentTiming> cursorVideoSegments() const;

    // Stopping a recording: the one road by which a recording becomes a finished movie, which then
    // awaits its new owner. Whatever fails, the recording's files are in the result or in rescue
    // storage, and the journal names what is left. The completion runs once, on the main thread, with
    // the movie or the failure; delivering the outcome is the caller's business.
    using StopCompletion = std::function<void(std::optional<std::filesystem::path>, std::exception_ptr)>;
    void stopRecording(RecordingTerminationReason reason, std::optional<TerminalCursorClickSuppressionTarget> suppressTerminalCursorClickMatching,
        StopCompletion);
    // How often a stop looks again whether a segment operation released its lease.
    static constexpr double stopLeaseWaitSeconds = 0.05;

    // Pause and resume. A pause finishes the current segment and a resume starts the next one, so
    // neither the movie nor the duration holds paused time. Each completion runs once, on the main
    // thread, with the error or none.
    using SegmentOperationCompletion = std::function<void(std::exception_ptr)>;
    // Finishes at once when already paused. A segment that cannot be finished is rescued, and the
    // recording stays paused with the error answered.
    void pauseRecording(SegmentOperationCompletion);
    // Finishes at once when not paused; a failed start leaves the recording paused.
    void resumeRecording(SegmentOperationCompletion);
    // The recorded seconds at `at`, paused time and time past a sleep boundary left out.
    double currentRecordingDuration(Iso8601::Instant at) const;

    // Stream stops. A stop the recorder asked for itself: a stop, or a pause finishing its segment.
    bool isStoppingCapture() const;
    // How often a stop report that arrived during a pause or resume step looks again.
    static constexpr double streamStopLeaseWaitSeconds = 0.05;
    // A recording whose stream ended by itself is reconnected (a system stop) or stopped, saved and
    // delivered; `completion` runs when that is done.
    void handleUnexpectedStreamStop(RecordingErrorMapper::UnexpectedStopReason, std::string context, std::function<void()> completion);

    // Reconnect after a system stop: the segment is finished and a new one started with the same
    // filter. Answers true when the recording goes on; false leaves it for the caller to end.
    void finalizeCurrentSegmentAndReconnect(std::function<void(bool)> completion);
    // How often and after what wait the recording may reconnect.
    const RecordingReconnectBudget& reconnectBudget() const { return m_reconnectBudget; }

    // Terminating: the application's stops, the automatic stops and the stream stops stop the
    // recording, then deliver its outcome with a notice saying why it ended, unless another path
    // already delivered. `completion` runs once the outcome was handed on (or dropped).
    void terminate(RecordingTerminationReason reason, std::function<void()> completion = {});

    // Capture targets.

    // The displays that can be recorded, the main display first, the others in the listing's order.
    using DisplaysCompletion = std::function<void(std::optional<std::vector<DisplayInfo>>, std::exception_ptr)>;
    void getAvailableDisplays(DisplaysCompletion);
    // Each start ends with endPreparing, whatever happened.
    void startRecordingDisplay(DisplayID displayID, std::optional<std::string> displayName, std::optional<bool> recordsKeystrokesOverride,
        TargetCompletion);
    void startRecordingWindowByID(WindowID windowID, std::optional<WindowCaptureCrop> crop, std::optional<bool> recordsKeystrokesOverride,
        TargetCompletion);
    // Where the desktop's dialog chooses the window (a Wayland desktop whose portal casts single windows):
    // that dialog, then a recording of the window chosen there, at its size. Refused with the dialog's
    // error; an invalidParameter CaptureStreamError where the desktop does not choose windows.
    bool desktopChoosesWindows() const;
    // A Wayland desktop's cast of a display shows our windows as they are: recordings hide them.
    bool displayRecordingsShowOurWindows() const { return m_captureBackend == CaptureBackend::portal; }
    void startRecordingWindowChosenByDesktop(std::optional<bool> recordsKeystrokesOverride, TargetCompletion);
    // Asks for an area; the caller presents the selection.
    void showAreaPicker();
    // `rect` in global bottom-left points. An area that is not a finite rectangle within the connected
    // displays is refused before anything is created; a failed area start clears the area target.
    void startAreaRecording(const Rect& rect, std::optional<DisplayID> preferredDisplayID, bool refreshDisplayFilterBeforeStart,
        std::optional<bool> recordsKeystrokesOverride, TargetCompletion);
    // Clears the capture target, except the pending display, and resets the pointer.
    void cancelAreaSelection();
    // Installed by the user interface: shows the arrow pointer again once an area selection ends.
    std::function<void()> resetCursorToArrow;

    // The content filters of a display, an area or a window, which leave our own windows out.
    RecordingContentFilters& filters() { return *m_filters; }
    const RecordingContentFilters& filters() const { return *m_filters; }

    // The application's quit path, through TerminableRecorder.
    TerminableRecorder& terminableRecorder() { return m_terminable; }
    bool hasCompletedRecordingAwaitingOwnership() const { return m_completedRecordingAwaitingOwnershipURL.has_value(); }
    // Standardized.
    const std::optional<std::filesystem::path>& completedRecordingAwaitingOwnershipURL() const { return m_completedRecordingAwaitingOwnershipURL; }

    // Rescue and hand-off. The session journal always lists the files of the recording in progress,
    // or the one delivered recording that waits for its new owner.

    // Moves the files (each once, with its sidecar) into rescue storage and drops one hold on each; the
    // notice becomes the latest, also when none came back. When nothing was moved while some of the
    // files are still in place, those keep their holds and RecordingRescueError names them.
    std::optional<RecordingRescueNotice> rescueRecordingFiles(const std::vector<std::filesystem::path>& urls, std::string_view context);
    // Rescues the last segment and drops it from the segments and the journal.
    void rescueLastSegment(std::string_view context);
    // Writes the segments, and `including` after them, to the session journal; an empty list clears it.
    void updateRecordingSessionJournal(const std::optional<std::filesystem::path>& including = std::nullopt);
    void acknowledgePendingRecordingRescueNotice(const RecordingRescueNotice&);
    // The finished recording about to be delivered waits for its owner from now on, journaled alone.
    void beginCompletedRecordingHandoff(const std::filesystem::path& url);
    // Each ends the hand-off of `url`; for another file, or with none outstanding, they do nothing.
    // A journal that cannot be cleared does not hold the hand-off: its error is thrown at the end.
    void acknowledgeCompletedRecordingHandoff(const std::filesystem::path& url);
    // Deletes the recording first; a failure other than its absence is thrown and changes nothing.
    void discardCompletedRecordingHandoff(const std::filesystem::path& url);
    // A failed rescue is thrown and changes nothing.
    std::optional<RecordingRescueNotice> rescueCompletedRecordingHandoff(std::string_view context);

    // Segment files.

    static constexpr const char* segmentFilePrefix = "Recording";
    static constexpr const char* mergedFilePrefix = "Recording_Merged";
    // A free name in the temporary-recordings folder; creates nothing but the folder. Any failure is
    // RecordingError "No writable save location found".
    std::filesystem::path makeOutputURL(const std::string& prefix);
    // Throws away the current recording's files, as retake and delete do.
    void cleanupRecordingFiles();
    // Deletes the segments and their sidecars, drops their holds, empties the list and the journal.
    void removeSegmentFiles();
    // Keeps the application's own windows out of the capture: refreshes the suppression held, or
    // begins one.
    void beginRecordingCaptureSuppression();
    // Idempotent.
    void endRecordingCaptureSuppression();
    bool holdsRecordingCaptureSuppression() const { return m_recordingCaptureSuppression.has_value(); }
    // Starts the clean-up of old temporary recordings on the worker pool, keeping the files of open
    // editors and the given one; does not wait for it.
    void scheduleTemporaryRecordingCleanup(const std::optional<std::filesystem::path>& excludingCompletedURL);

    // Segment ownership. A started segment is held and journaled before its stream exists; a failed
    // start gives it up again, leaving the earlier segments as they were.

    // Rolls everything back when the journal cannot be written, and throws its error.
    void prepareSegmentOwnershipForStart(const std::filesystem::path& url);
    // Throws only the journal's error, after everything else was done.
    void discardSegmentAfterStartFailure(const std::filesystem::path& url);
    void discardSegmentAfterStartFailureLoggingJournalError(const std::filesystem::path& url);

    // The desktop's content picker and whether it is on screen.
    RecordingContentPicker& picker() { return *m_picker; }
    const RecordingContentPicker& picker() const { return *m_picker; }

    // Shareable content and permissions: the listings of the screen, the permission refresh and the
    // microphone request, which write permissionStatus and capturesMicrophone.
    ScreenCaptureAccess& captureAccess() { return *m_captureAccess; }

private:
    // The quit path's view of the recorder: the same operations, under the interface's names.
    class Termination final : public TerminableRecorder {
    public:
        explicit Termination(ScreenRecorder& recorder)
            : m_recorder(recorder)
        {
        }
        bool isRecording() const override { return m_recorder.isRecording.get(); }
        bool isFinalizingStop() const override { return m_recorder.isFinalizingStop.get(); }
        bool hasCompletedRecordingAwaitingOwnership() const override { return m_recorder.hasCompletedRecordingAwaitingOwnership(); }
        void stopRecordingForTermination(StopCompletion) override;
        std::optional<std::string> consumeRecordingCompletionNoticeMessage(const std::optional<std::string>& primary) override
        {
            return m_recorder.consumeRecordingCompletionNoticeMessage(primary);
        }
        void notifyRecordingCompletion(RecordingCompletionOutcome outcome) override { m_recorder.notifyRecordingCompletion(std::move(outcome)); }
        void acknowledgeCompletedRecordingHandoff(const std::filesystem::path& url) override;

    private:
        ScreenRecorder& m_recorder;
    };

    explicit ScreenRecorder(Services);
    void init();
    void observePublishedProperties();

    // The step of init() that the stored capture defaults fill in.
    void applyStoredCaptureDefaults(const DefaultsReading&);

    void recordsKeystrokesDidChange(bool oldValue);
    // Microphone capture counts as active exactly while live and neither paused, stopping, preparing
    // nor reconnecting.
    void applyMicrophoneActivityRule();

    // The start sequence.
    struct SegmentStartRun;
    void configureSegment(SegmentStartRun&);
    void createSegmentStream(const std::shared_ptr<SegmentStartRun>&, const CaptureContentFilter& streamFilter);
    void segmentStreamDidStart(const std::shared_ptr<SegmentStartRun>&, std::exception_ptr);
    // Returns the trackers to their state on entry, discards the segment and reports the error.
    void failSegmentStart(const std::shared_ptr<SegmentStartRun>&, std::exception_ptr);
    void registerStreamOutputs(SegmentStartRun&, SerialQueue&);
    // A stream's own stop, on the main thread: judged once a pause or resume step moved on; latched
    // while a start prepares, published outside a recording, and the end of a running recording.
    void streamDidStopWithError(const std::weak_ptr<CaptureStream>& stopped, const ScreenCaptureErrorSnapshot&);
    struct StartRun;
    void firstSegmentDidStart(const std::shared_ptr<StartRun>&, std::optional<SegmentCaptureStart>, std::exception_ptr);
    void publishStartedRecording(const std::shared_ptr<StartRun>&, const std::filesystem::path& url);
    // When the start did not go live, the pending display and the suppression go; then preparing ends.
    void applyStartExitRule();
    void applyKeystrokeRule(std::optional<bool> recordsKeystrokesOverride);

    // The finalization's steps.
    void giveUpStreamStop(const std::shared_ptr<CaptureStream>& stream, const std::shared_ptr<SampleBufferWriter>& writer, const std::string& context);
    void finishSegmentWriter(const std::shared_ptr<SampleBufferWriter>& writer, double finishTimeout, double captureEnd, const std::string& context,
        std::exception_ptr streamStopError, FinalizeCompletion);
    void reportPartialFinish(const SampleBufferWriter&, const std::shared_ptr<const Error>&, const std::string& context);
    // The partial-failure flag, breadcrumb and handled event of a partial finish, without its log line.
    void recordPartialFinish(const SampleBufferWriter&, const std::shared_ptr<const Error>&, const std::string& context);
    void reportFinalizeFailure(const SampleBufferWriter&, const std::shared_ptr<const Error>&, const std::string& context,
        std::string_view handledMessage = "Recording finalize failed");
    void reportStreamStopErrorAfterFinish(const std::exception_ptr& streamStopError, const std::string& context);
    struct StopRun;
    void waitForSegmentLeaseThenFinalize(const std::shared_ptr<StopRun>&);
    void planStopSalvage(const std::shared_ptr<StopRun>&);
    void finishStopInputsAndReleaseCapture(StopRun&);
    void finishStop(const std::shared_ptr<StopRun>&);
    void finishSingleSegmentStop(const std::shared_ptr<StopRun>&);
    void finishMergedStop(const std::shared_ptr<StopRun>&);
    void handOffMergedRecording(const std::shared_ptr<StopRun>&, const std::filesystem::path& url, std::shared_ptr<const Error> validationError);
    void reportStoppedRecording(StopRun&, const std::filesystem::path& url, std::int64_t segments, std::string_view message);
    // The failure exit of a stop that released its capture.
    void failStop(const std::shared_ptr<StopRun>&, std::exception_ptr);
    // The error of the step before, or the one `step` throws, leaves through the failure exit.
    bool stopStepSucceeded(const std::shared_ptr<StopRun>&, const std::shared_ptr<const Error>& previousError, const std::function<void()>& step);
    void resetCompletionNotices();
    std::exception_ptr rescueAllSegments(std::string_view context, std::exception_ptr failure);
    // Rescues the files, lets `dropRescuedSegments` forget them, rewrites the journal and resets the
    // completion notices; answers the rescue's or journal's error, which replaces the failure at hand.
    std::exception_ptr rescueAfterFailedStep(const std::vector<std::filesystem::path>& files, std::string_view context,
        const std::function<void(std::vector<std::filesystem::path>&)>& dropRescuedSegments);
    void resetPerRecordingState();

    // Pause, resume, stream stop, reconnect and terminate steps.
    static RecordingError systemSleepInterruptionError();
    // Whether a pause or resume must be refused with notRecording before it takes a lease.
    bool refusesSegmentOperation() const;
    void pauseAfterTrackers(Iso8601::Instant pauseMoment, SegmentOperationCompletion);
    void finishPause(std::shared_ptr<const Error> finalizeError, SegmentOperationCompletion);
    void resumeAfterSegmentStart(SegmentOperationCompletion);
    void releaseLeaseAndFail(SegmentLease, std::exception_ptr, const SegmentOperationCompletion&);
    void terminateAfterStreamStop(RecordingErrorMapper::UnexpectedStopReason, std::string context, std::function<void()> completion);
    struct ReconnectRun;
    void waitBeforeReconnect(const std::shared_ptr<ReconnectRun>&);
    void finishSegmentForReconnect(const std::shared_ptr<ReconnectRun>&);
    void startReconnectedSegment(const std::shared_ptr<ReconnectRun>&);
    void abortReconnect(const std::shared_ptr<ReconnectRun>&);
    std::optional<std::string> savedTerminationNotice(const RecordingTerminationReason&);
    void deliverTerminationFailure(std::exception_ptr, const RecordingTerminationReason&);

    // Capture targets and filters.
    // The target's filter, with no area, crop or window named yet.
    void writeCaptureTarget(std::optional<CaptureContentFilter>);
    void clearAreaTarget();
    bool containsLiveWindow(WindowID, const X11ShareableContent&) const;
    // Every failure of a target start ends preparing too.
    void finishTargetStart(const TargetCompletion&, std::exception_ptr);
    // A target start while a recording runs or is being started is refused before it touches that
    // recording's target or its preparing; true when it was.
    bool refusesTargetWhileBusy(const TargetCompletion&);
    std::exception_ptr shareableContentFailure(std::exception_ptr) const;
    // The bounding box of the connected screens, global bottom-left points; none without screens.
    std::optional<Rect> desktopBounds() const;

    // Ends the awaited hand-off; the journal is cleared first, and its error answered rather than thrown.
    std::exception_ptr endCompletedRecordingHandoff();
    Iso8601::Instant now() const;

    void assertOnMainThread() const;
    static const Log& log();

    MainExecutor& m_mainExecutor;
    std::shared_ptr<const DefaultsReading> m_userDefaults;
    std::shared_ptr<MicrophoneCaptureMonitor> m_microphoneMonitor = std::make_shared<MicrophoneCaptureMonitor>();
    std::optional<Rect> m_activeCursorTrackingRect;
    WorkerPool& m_workerPool;
    std::shared_ptr<ScreenCaptureAccess> m_captureAccess;
    std::shared_ptr<KeystrokeTracking> m_keystrokeTracker;
    std::shared_ptr<const RecordingMergeService> m_mergeService;
    TemporaryRecordingStore m_temporaryRecordingStore;
    RecordingRescueStore m_rescueStore;
    RecordingSessionJournal m_sessionJournal;
    RecordingSessionCoordinator m_sessionCoordinator;
    std::unique_ptr<RecordingStateStore> m_recordingStateStore = std::make_unique<RecordingStateStore>();
    std::unique_ptr<RecordingOutputSession> m_recordingOutputSession = std::make_unique<RecordingOutputSession>();
    std::optional<RecordingErrorMapper> m_errorMapper;
    std::shared_ptr<CaptureSurfaceSuppressionCoordinator> m_captureSurfaceSuppression;
    std::optional<CaptureSurfaceSuppressionToken> m_recordingCaptureSuppression;
    ScreenRecordingLifecycle m_lifecycle;
    std::optional<std::filesystem::path> m_completedRecordingAwaitingOwnershipURL;
    std::function<std::vector<std::filesystem::path>()> m_openEditorTemporaryRecordingURLs;
    NotificationCenter& m_notificationCenter;
    FileSystem& m_fileSystem;
    std::shared_ptr<CursorTracker> m_cursorTracker;
    CaptureStreamFactory m_makeCaptureStream;
    SegmentWriterFactory m_makeSegmentWriter;
    MicrophoneInputDevice::DeviceLister m_microphoneDevices;
    MergeCapacityProbe m_freeSpaceProbe;
    WindowOwnerProbe m_liveWindowOwner;
    CaptureBackend m_captureBackend = CaptureBackend::x11;
    RecordingReconnectBudget m_reconnectBudget;
    bool m_hasDeliveredTerminalCompletion = false;
    std::optional<RecordingError> m_pendingStreamFailureDuringStart;
    // A start passed its gates and has not yet reached its exit rule.
    bool m_startInFlight = false;
    RecordingCaptureTarget m_captureTarget;
    std::unique_ptr<RecordingTargetDisplays> m_displays;
    Termination m_terminable { *this };
    // Made once the cursor tracker is there.
    std::shared_ptr<RecordingInputSidecars> m_inputSidecars;
    // What the salvage reaches of the recorder; the salvage goes before it.
    class SalvageHost;
    std::unique_ptr<SalvageHost> m_salvageHost;
    // What the sleep reaches of the recorder; the sleep goes before it.
    class SleepHost;
    std::unique_ptr<SleepHost> m_sleepHost;
    std::unique_ptr<RecordingSystemSleep> m_systemSleep;
    // What the picker's reports change in the recorder; the picker goes before it.
    class PickerHost;
    std::unique_ptr<PickerHost> m_pickerHost;
    std::unique_ptr<RecordingContentPicker> m_picker;
    // What the duration clock reaches of the recorder; the clock goes before it, or with the other
    // holders on the main thread.
    class DurationHost;
    std::unique_ptr<DurationHost> m_durationHost;
    std::unique_ptr<RecordingDurationClock> m_duration;
    // What the content filters reach of the recorder; the filters go before it.
    class FiltersHost;
    std::unique_ptr<FiltersHost> m_filtersHost;
    std::unique_ptr<RecordingContentFilters> m_filters;
    std::shared_ptr<ScreenRecorderSalvage> m_salvage;
};

}

template<>
struct std::hash<kestrovane::ScreenRecorder::DisplayInfo> {
    std::size_t operator()(const kestrovane::ScreenRecorder::DisplayInfo& display) const noexcept
    {
        return std::hash<kestrovane::ScreenRecorder::DisplayID>()(display.id);
    }
};
