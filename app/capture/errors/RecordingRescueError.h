#pragma once

#include "platform/error/Error.h"

#include <filesystem>
#include <vector>

namespace kestrovane {

// A rescue that moved nothing while files of the recording are still where they were, typically
// because the rescue folder could not be made. Those files stay held and journaled with the
// recording, so that no clean-up removes them; the error names them for the user.
class RecordingRescueError : public Error {
public:
    explicit RecordingRescueError(std::vector<std::filesystem::path> filesLeftInPlace);

    const std::vector<std::filesystem::path>& filesLeftInPlace() const noexcept { return m_filesLeftInPlace; }

private:
    std::vector<std::filesystem::path> m_filesLeftInPlace;
};

}
