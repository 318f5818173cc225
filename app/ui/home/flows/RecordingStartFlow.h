#pragma once

#include "app/capture/geometry/ScreenCoordinateHelpers.h"
#include "app/state/screenshots/StaticScreenshotWindowSnapshot.h"
#include "platform/geometry/Point.h"
#include "platform/geometry/Rect.h"
#include "platform/uuid/Uuid.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace kestrovane {

class AppState;

// The recordings the home toolbar starts: a whole display, one window, an area or an attached device.
// Each start is admitted at once on the main thread (the state's one start slot taken, the delay read,
// the target display chosen, the toolbar hidden where that is the start's job) and then goes on in a
// task on the state's executor: the countdown, the recording overlay, the recorder's start, and on
// every way out the slot given back and the screenshot preview, the picker's leftovers and the toolbar
// settled. A start that ends any other way (a step that throws, a countdown or recorder that drops its
// answer, the state going away) still gives the slot back exactly once. The flow keeps no state of
// its own; each task holds it, and the state only weakly. Main thread only.
class RecordingStartFlow final : public std::enable_shared_from_this<RecordingStartFlow> {
public:
    using Screen = ScreenCoordinateHelpers::Screen;
    // Counts down on the display, showing the note under the number where there is one, and answers
    // once on the main executor: true to go on, false when cancelled.
    using Countdown = std::function<void(int seconds, std::uint32_t targetDisplayID, const std::string& note, std::function<void(bool proceed)>)>;

    struct Services {
        // The application's recording countdown when unset.
        Countdown runCountdown;
        // The screens now, in the desktop's order; by default the X display's.
        std::function<std::vector<Screen>()> screens;
        // The pointer, global bottom-left points; by default the toolkit's.
        std::function<Point()> mouseLocation;
        // Whether the desktop shows a tray for the status item; by default the toolkit's answer, the
        // status item's own check.
        std::function<bool()> desktopHasTray;
    };

    // The countdown a start without one shows where the bar stays away, so that the person reads how to
    // stop before the recording begins.
    static constexpr int stopHintCountdownSeconds = 3;

    // What the recording overlay is told it is put up for.
    static constexpr const char* displayRecordingPreparingReason = "displayRecordingPreparing";
    static constexpr const char* windowRecordingPreparingReason = "windowRecordingPreparing";
    static constexpr const char* areaRecordingPreparingReason = "areaRecordingPreparing";
    static constexpr const char* deviceRecordingPreparingReason = "deviceRecordingPreparing";

    static std::shared_ptr<RecordingStartFlow> make(const std::shared_ptr<AppState>&, Services = {});

    // Nothing at all while a home capture may not begin.
    void startDisplayRecording(std::uint32_t displayID, const std::optional<std::string>& displayName);
    // After the window picker: the snapshot is what it hid, now this start's to put back.
    void startWindowRecordingByID(std::uint32_t windowID, std::optional<StaticScreenshotWindowSnapshot>, bool restoreToolbarOnFailure);
    // Where the desktop's own dialog chooses the window (no picker of ours ran): the toolbar goes away as
    // for a display, and comes back when the dialog is refused or the start fails.
    void startWindowRecordingChosenByDesktop();
    // After the area picker; the rectangle in global bottom-left points. The start owns the preview
    // transition the picker opened and resolves it.
    void startAreaRecording(const Rect&, std::optional<std::uint32_t> preferredDisplayID, bool restoreMainWindowIfStartFails,
        const Uuid& previewTransitionID);
    // Nothing at all while a home capture may not begin.
    void startDeviceRecording(const std::string& deviceUniqueID);

    // The display of the toolbar window (else the hot-key window), else of the main screen, else of
    // the first.
    std::uint32_t fallbackRecordingTargetDisplayID() const;

    class Start;

private:
    RecordingStartFlow(const std::shared_ptr<AppState>&, Services);

    void run(const std::shared_ptr<Start>&);
    void countedDown(const std::shared_ptr<Start>&, bool proceed);
    void recorderAnswered(const std::shared_ptr<Start>&, std::exception_ptr);
    void beginPreparingOverlay(AppState&, const Start&);
    // Where a recording's cast shows our windows (a Wayland desktop's), the bar goes to a screen that is
    // not recorded; with none, it stays away (or stays, where the person chose so) and the countdown
    // tells how to stop.
    void keepOverlayOutOfRecording(AppState&, Start&, std::uint32_t recordedDisplayID) const;

    std::weak_ptr<AppState> m_appState;
    Services m_services;
};

}
