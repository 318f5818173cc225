#pragma once

#include <string>

namespace kestrovane {

class DefaultsReading;

// Typed access to the application's preferences. This folder holds the reads that the project model
// needs; the application state adds the rest.
struct AppPreferences {
    enum class FilenameKind { screenshot, recording };

    static constexpr const char* defaultFilenameName = "Kestrovane";

    // The user's file-name base for new screenshots or recordings ("filenameName.screenshot",
    // "filenameName.recording"), trimmed; "Kestrovane" when missing or blank.
    static std::string filenameName(FilenameKind, const DefaultsReading&);

    // Whether automatic zoom follows the pointer ("FollowCameraZoomEnabled"). On unless the key holds
    // a Boolean false: a missing key or a value of another kind leaves the camera following.
    static bool followCameraZoomEnabled(const DefaultsReading&);
};

}
