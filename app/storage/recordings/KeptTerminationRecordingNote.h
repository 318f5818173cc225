#pragma once

#include <filesystem>
#include <optional>
#include <string>

namespace kestrovane {

class UserDefaults;

// The recording kept when the system ended the application mid-recording (SIGTERM, a logout), with no
// one there to be told: remembered in the preferences so that the next launch tells the person where
// it went. One at a time; a later one replaces it.
namespace KeptTerminationRecordingNote {

inline constexpr const char* key = "recording.keptAtTermination";

// Persists at once. Throws PosixError when the preferences cannot be written.
void remember(const std::filesystem::path& keptRecording, UserDefaults&);

// The remembered recording, forgotten as it is read; none when none was kept, or the file is no
// longer there (moved or removed meanwhile).
std::optional<std::filesystem::path> take(UserDefaults&);

// "Kestrovane was closed while recording. The recording was kept as “Name.mov” in Folder."
std::string message(const std::filesystem::path& keptRecording);

}

}
