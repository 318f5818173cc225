#pragma once

#include "app/state/recorders/ScreenRecorderControl.h"

#include <memory>

namespace kestrovane {

class AudioInputAccessProbe;
class InputSourcesProbe;
class ScreenRecorder;
class X11ScreenReadability;

// The application's screen recorder as the state drives it: the state's callbacks become the
// recorder's, and leaving the recording screen clears the recorder's target.
class ScreenRecorderControlBinding final : public ScreenRecorderControl {
public:
    explicit ScreenRecorderControlBinding(std::shared_ptr<ScreenRecorder>);
    ~ScreenRecorderControlBinding() override;

    void setCallbacks(Callbacks) override;
    void clearRecordingTarget() override;
    bool needsAreaSelection() const override;
    void cancelAreaSelection() override;
    void showAreaPicker() override;
    void withdrawAreaSelectionNeed() override;
    void beginPreparingRecording() override;
    void setActiveAreaRect(const std::optional<Rect>&) override;
    std::optional<std::uint32_t> activeRecordingTargetDisplayID() const override;
    PermissionStatus permissionStatus() const override;
    void setPermissionStatus(PermissionStatus) override;

    bool isRecording() const override;
    bool isPreparingRecording() const override;
    bool isFinalizingStop() const override;
    bool hasCompletedRecordingAwaitingOwnership() const override;
    RecorderLifecycle lifecycle() const override;

    bool isPaused() const override;
    void pauseRecording(OperationCompletion) override;
    void resumeRecording(OperationCompletion) override;
    std::optional<std::string> consumeRecordingCompletionNoticeMessage(const std::optional<std::string>& primary) override;
    void notifyRecordingCompletion(RecordingCompletionOutcome) override;
    std::optional<RecordingRescueNotice> rescueCompletedRecordingHandoff(std::string_view context) override;
    void acknowledgeCompletedRecordingHandoff(const std::filesystem::path& url) override;
    double accumulatedWallClock() const override;
    std::optional<RecordingRescueNotice> salvagedSegmentRescueNotice() const override;
    void acknowledgeSalvagedSegmentRescueNotice(const RecordingRescueNotice&) override;
    std::optional<RecordingRescueNotice> latestRescueNotice() const override;
    RecordingRescueStore rescueStore() const override;
    double currentRecordingDuration(Iso8601::Instant at) const override;
    void stopRecording(RecordingStopReason, StopCompletion) override;
    ActiveRecording activeRecording() const override;
    void startRecordingDisplay(std::uint32_t displayID, const std::optional<std::string>& displayName, std::optional<bool> recordsKeystrokesOverride,
        OperationCompletion done) override;
    void startAreaRecording(const Rect& rect, std::optional<std::uint32_t> preferredDisplayID, bool refreshDisplayFilterBeforeStart,
        std::optional<bool> recordsKeystrokesOverride, OperationCompletion done) override;
    void startRecordingWindowByID(std::uint32_t windowID, const std::optional<WindowCaptureCrop>& crop, std::optional<bool> recordsKeystrokesOverride,
        OperationCompletion done) override;
    bool desktopChoosesWindows() const override;
    bool displayRecordingsShowOurWindows() const override;
    std::optional<std::string> screenCaptureUnavailableReason() const override;
    void startRecordingWindowChosenByDesktop(std::optional<bool> recordsKeystrokesOverride, OperationCompletion done) override;
    bool claimRecordingCompletionDelivery(const RecordingCompletionOutcome&) override;
    void terminate(RecordingStopReason, std::function<void()> completion) override;
    void acknowledgePendingRecordingRescueNotice(const RecordingRescueNotice&) override;
    std::optional<CursorRecording> lastCursorRecording() const override;
    std::optional<KeystrokeRecording> lastKeystrokeRecording() const override;
    RecordingState recordingState() const override;

    void getAvailableDisplays(DisplaysCompletion) override;
    void fetchShareableContent(bool excludingDesktopWindows, bool onScreenWindowsOnly, ShareableContentCompletion) override;
    std::optional<std::uint32_t> resolveDisplayID(const Rect& forQuartzRect) const override;
    Rect mainScreenFrameInGlobalNS() const override;
    bool canCaptureScreen() const override;
    bool inputSourcesAvailable() const override;
    DeviceAccess microphoneAccess() const override;
    std::unique_ptr<StatusReadings> askStatusReadings(bool withScreen) const override;

    // For the surfaces that follow the recorder's published state and call its operations.
    const std::shared_ptr<ScreenRecorder>& recorder() const { return m_recorder; }

private:
    std::shared_ptr<ScreenRecorder> m_recorder;
    // Each keeps its connection to the display or the sound server between status reads.
    std::unique_ptr<InputSourcesProbe> m_inputSources;
    std::unique_ptr<X11ScreenReadability> m_screen;
    std::unique_ptr<AudioInputAccessProbe> m_microphone;
};

}
