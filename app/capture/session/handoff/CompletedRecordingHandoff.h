#pragma once

#include <exception>
#include <filesystem>
#include <optional>

namespace kestrovane {

class RecordingSessionJournal;

// The hand-off of a finished recording to its owner, as every recorder keeps it. The journal names the
// file before the recorder says it awaits an owner, and keeps naming it until the owner took it, it was
// deleted or it was rescued: a crash in between leaves it to the next launch's sweep.
namespace CompletedRecordingHandoff {

// `recording` is absolute and standardized; `now` is in the journal's seconds.
void begin(const RecordingSessionJournal&, std::optional<std::filesystem::path>& awaitingOwnership, std::filesystem::path recording,
    double now);

// The file no longer awaits an owner, whether or not the journal could be cleared. The journal's failure
// is returned rather than thrown, so that the caller finishes its own clean-up before reporting it.
std::exception_ptr end(const RecordingSessionJournal&, std::optional<std::filesystem::path>& awaitingOwnership);

}

}
