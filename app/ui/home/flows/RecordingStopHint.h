#pragma once

#include <optional>
#include <string>

namespace kestrovane {

// What the countdown tells the person before a recording whose cast shows our windows: one sentence.
// Where the bar stays away, how to stop without it: the desktop's own screen-sharing indicator (ending
// the share stops and keeps the recording), the Stop shortcut where the desktop bound it, the tray's
// menu where the desktop shows a tray, or Kestrovane brought forward, which shows the bar. Where the
// person keeps the bar on the screen, that it will be in the recording.
struct RecordingStopHint {
    struct Ways {
        // The Stop shortcut as the person reads it ("Ctrl+Shift+2"), where the desktop bound it.
        std::optional<std::string> stopShortcut;
        bool desktopHasTray = false;
    };

    static constexpr const char* barInRecording = "The recording bar stays on this screen and will be in the recording.";

    // The ways that exist, in that order, "or" before the last; in the user's language.
    static std::string howToStop(const Ways&);
    static std::string barStaysInRecording();
};

}
