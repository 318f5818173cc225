#pragma once

#include <string>
#include <string_view>

namespace kestrovane {

class Uuid;

// The identifiers the window controllers stamp on their windows, by which the application finds them.
namespace KestrovaneWindowID {

// The application id every window of ours carries as its WM_CLASS instance.
inline constexpr std::string_view applicationID = "kestrovane";

inline constexpr std::string_view main = "KestrovaneMainWindow";
inline constexpr std::string_view recordingOverlay = "KestrovaneRecordingOverlayWindow";
inline constexpr std::string_view welcome = "KestrovaneWelcomeWindow";
// An editor window carries this followed by its session's UUID.
inline constexpr std::string_view editorPrefix = "KestrovaneEditorWindow-";

std::string editor(const Uuid& sessionID);
bool isEditor(std::string_view identifier);

}

}
