#pragma once

#include "app/model/recording/CursorRecording.h"
#include "app/model/recording/KeystrokeRecording.h"
#include "app/state/recorders/RecorderCompletionControl.h"
#include "platform/audio/DeviceAccess.h"
#include "platform/capture/CaptureContentFilter.h"
#include "platform/capture/WindowCaptureCrop.h"
#include "platform/capture/X11ShareableContent.h"
#include "platform/geometry/Rect.h"
#include "platform/time/Iso8601.h"

#include <cstdint>
#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace kestrovane {

struct RecordingTimelineCut;

// The screen recorder as the application state wires it; the shell binds the recorder itself.
class ScreenRecorderControl : public RecorderCompletionControl {
public:
    // Whether this process may capture the screen, as far as the recorder knows.
    enum class PermissionStatus { notDetermined, granted, denied };

    // Each runs on the main thread.
    struct Callbacks {
        std::function<void(const RecordingCompletionOutcome&)> onRecordingCompletion;
        std::function<void()> onCriticalDiskSpaceAutoStop;
        std::function<void()> onWriterFailureAutoStop;
        // Just before an automatic stop is reported.
        std::function<void()> onAutoStopWillNotify;
        std::function<void(const RecordingTimelineCut&)> onRecordedTimelineCut;
    };

    virtual ~ScreenRecorderControl() = default;

    virtual void setCallbacks(Callbacks) = 0;
    // Forgets the pending and the active target display and the published start event.
    virtual void clearRecordingTarget() = 0;

    // A recording waits for the user to select its area.
    virtual bool needsAreaSelection() const = 0;
    // Gives up the area selection the recording waits for.
    virtual void cancelAreaSelection() = 0;
    // Asks for an area selection of its own (a direct area selection, not a picker).
    virtual void showAreaPicker() = 0;
    // Drops only the need for an area selection and shows the arrow cursor again; the recorder's
    // target stays, for a recording whose life cycle is under way.
    virtual void withdrawAreaSelectionNeed() = 0;
    // Enters the preparing phase ahead of a start, as the recording overlay goes up, so that whatever
    // follows the recorder sees a recording on its way; a lifecycle that refuses it stays as it is.
    virtual void beginPreparingRecording() = 0;
    // Publishes the area a recording is about to capture (global bottom-left points), for the views that
    // outline it; none forgets it.
    virtual void setActiveAreaRect(const std::optional<Rect>&) = 0;
    // The display of the recording that runs; none when it is unknown.
    virtual std::optional<std::uint32_t> activeRecordingTargetDisplayID() const = 0;
    virtual PermissionStatus permissionStatus() const = 0;
    // Publishes the status on the recorder, for the views that follow it.
    virtual void setPermissionStatus(PermissionStatus) = 0;

    // What automation reads to list the capture targets and report the permissions; none of it asks
    // the user anything.

    // One display offered for recording; `frame` in global top-left points.
    struct AvailableDisplay {
        std::uint32_t id = 0;
        std::string name;
        bool isMain = false;
        Rect frame;
        bool operator==(const AvailableDisplay&) const = default;
    };
    // Each completion runs once, on the main thread, with the answer or the error.
    using DisplaysCompletion = std::function<void(std::optional<std::vector<AvailableDisplay>>, std::exception_ptr)>;
    using ShareableContentCompletion = std::function<void(std::optional<X11ShareableContent>, std::exception_ptr)>;
    // The main display first, the others in the listing's order.
    virtual void getAvailableDisplays(DisplaysCompletion) = 0;
    virtual void fetchShareableContent(bool excludingDesktopWindows, bool onScreenWindowsOnly, ShareableContentCompletion) = 0;
    // The display under the centre of a rectangle in global top-left points; none when no display holds it.
    virtual std::optional<std::uint32_t> resolveDisplayID(const Rect& forQuartzRect) const = 0;
    // The main screen's frame in the window system's global bottom-left points.
    virtual Rect mainScreenFrameInGlobalNS() const = 0;
    // Whether the screen can be read now.
    virtual bool canCaptureScreen() const = 0;
    // Whether the pointer and keyboard trackers have their input sources on this display.
    virtual bool inputSourcesAvailable() const = 0;
    // What the sound server lets this process record.
    virtual DeviceAccess microphoneAccess() const = 0;

    // Those three readings asked at once, each read when it is wanted: a recorder that asks the display
    // and the sound server puts its questions to both when asked, so that they work on their answers
    // while the caller does other work. Each answer is the server's at the time it was asked; each
    // reading is read at most once.
    class StatusReadings {
    public:
        virtual ~StatusReadings() = default;
        // Only when the readings were asked with the screen.
        virtual bool canCaptureScreen() = 0;
        virtual bool inputSourcesAvailable() = 0;
        virtual DeviceAccess microphoneAccess() = 0;
    };
    // By default each reading is taken when it is read.
    virtual std::unique_ptr<StatusReadings> askStatusReadings(bool withScreen) const;

    // What the recorder knew of the last recording's surface.
    struct RecordingState {
        bool isWindowCapture = false;
        bool preservesAlpha = false;
        double pixelScale = 2.0;
        double windowCornerRadius = 10.0;
        // The pointer is part of the pictures (the desktop drew it in): there is no cursor track to style.
        bool cursorEmbedded = false;
    };

    // What the running recording captures, as automation reports it.
    struct ActiveRecording {
        bool activeRecordingRecordsKeystrokes = false;
        std::optional<Iso8601::Instant> recordingStartTime;
        // The style of the capture's content filter; none without a filter.
        std::optional<CaptureContentFilter::Style> contentFilterStyle;
        // Global, bottom-left origin, y up.
        std::optional<Rect> areaCocoaRect;
        // The captured part of a recorded window, inside the window.
        std::optional<Rect> windowSourceRect;
        // The X window, its WM_CLASS name and its title.
        std::optional<std::uint32_t> activeRecordingWindowID;
        std::optional<std::string> activeRecordingWindowApp;
        std::optional<std::string> activeRecordingWindowTitle;
        bool operator==(const ActiveRecording&) const = default;
    };
    virtual ActiveRecording activeRecording() const = 0;

    // Starts recording a whole display, or an area in global bottom-left-origin coordinates; the
    // keystroke override absent means the user's setting. `done` gets the recorder's error, if any.
    virtual void startRecordingDisplay(std::uint32_t displayID, const std::optional<std::string>& displayName,
        std::optional<bool> recordsKeystrokesOverride, OperationCompletion done) = 0;
    virtual void startAreaRecording(const Rect& rect, std::optional<std::uint32_t> preferredDisplayID, bool refreshDisplayFilterBeforeStart,
        std::optional<bool> recordsKeystrokesOverride, OperationCompletion done) = 0;
    // Starts recording one window, whole or cropped; fails with "Window not found" when it is gone.
    virtual void startRecordingWindowByID(std::uint32_t windowID, const std::optional<WindowCaptureCrop>& crop,
        std::optional<bool> recordsKeystrokesOverride, OperationCompletion done) = 0;
    // Starts recording the window the desktop's own dialog chooses, where the desktop chooses windows
    // (desktopChoosesWindows()): a Wayland desktop's portal, whose windows our picker cannot see.
    virtual bool desktopChoosesWindows() const = 0;
    // Whether a display's recording shows our windows as the screen does (a Wayland desktop's cast
    // leaves none out): the recording hides them, and the recording bar goes where it is not recorded.
    virtual bool displayRecordingsShowOurWindows() const = 0;
    // Why this desktop cannot let the screen be recorded at all (no screen sharing portal), in the
    // user's language; none where it can.
    virtual std::optional<std::string> screenCaptureUnavailableReason() const { return std::nullopt; }
    virtual void startRecordingWindowChosenByDesktop(std::optional<bool> recordsKeystrokesOverride, OperationCompletion done) = 0;
    // Takes the recording's single completion delivery; false, logged, when it was already taken.
    // The taker then runs the completion callback itself, in a task of its own.
    virtual bool claimRecordingCompletionDelivery(const RecordingCompletionOutcome&) = 0;

    // Stops the recording, finalizes and merges it and delivers its outcome through the completion
    // callback; never fails. `completion` runs once that is done.
    virtual void terminate(RecordingStopReason, std::function<void()> completion) = 0;
    // Marks the rescue notice shown to the user as acknowledged; throws when that cannot be recorded.
    virtual void acknowledgePendingRecordingRescueNotice(const RecordingRescueNotice&) = 0;
    virtual std::optional<CursorRecording> lastCursorRecording() const = 0;
    virtual std::optional<KeystrokeRecording> lastKeystrokeRecording() const = 0;
    virtual RecordingState recordingState() const = 0;
};

}
