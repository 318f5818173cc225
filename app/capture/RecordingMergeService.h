#pragma once

#include "platform/fs/Url.h"

#include <vector>

namespace kestrovane {

// Turns the segment files of a recording into one movie, and tells whether a movie file is playable.
class RecordingMergeService {
public:
    // Throws the system error when the file's status cannot be read, or RecordingError "Recording file
    // is empty" when it holds no byte. A final symbolic link is not followed.
    void validateNonEmptyFile(const Url&) const;
    // The file is not empty, has a video track and a positive length. Throws as above, the probe's
    // MediaError for a file that is no movie, or RecordingError "No recording was created" (no video)
    // and "Couldn’t combine the recording" (no usable length).
    void validatePlayableVideoFile(const Url&) const;
    // Removes each file in turn; a failure is ignored and the next one is tried.
    static void removeFiles(const std::vector<Url>&);
};

}
