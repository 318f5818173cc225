#pragma once

#include "platform/fs/Url.h"

namespace kestrovane {

// A merged recording: where the movie was installed, and whether a segment had another number of sound
// tracks than the movie already carried (the recording then counts as partly failed).
struct MergeResult {
    Url url;
    bool audioTrackMismatchDetected = false;

    bool operator==(const MergeResult&) const = default;
};

// How a finished temporary movie reaches its output path.
enum class OutputInstallMode {
    // Moved into the output path, replacing what is there.
    replaceExisting,
    // Committed to the first free name derived from the output path; nothing is replaced.
    uniqueName,
};

}
