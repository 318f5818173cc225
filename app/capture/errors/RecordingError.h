#pragma once

#include "platform/error/Error.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace kestrovane {

// What starting, stopping or merging a recording reports. The message is the user-facing text,
// looked up for the current locale; the code is "RecordingError.<case number>".
class RecordingError : public Error {
public:
    enum class Kind {
        lowDiskSpace,
        recordingFailed,
        emptyRecording,
        noDisplaySelected,
        alreadyRecording,
        notRecording,
        outputURLCreationFailed,
        permissionDenied,
    };

    // Without a count the amount reads as an em dash.
    static RecordingError lowDiskSpace(std::optional<std::int64_t> availableBytes);
    // The text is shown as given, an empty one included.
    static RecordingError recordingFailed(std::string message);
    // recordingFailed with the fixed text looked up for the current locale.
    static RecordingError recordingFailedLocalizing(std::string_view text);
    static RecordingError emptyRecording(std::string message);
    static RecordingError noDisplaySelected();
    static RecordingError alreadyRecording();
    static RecordingError notRecording();
    static RecordingError outputURLCreationFailed();
    static RecordingError permissionDenied();

    Kind kind() const { return m_kind; }
    std::optional<std::int64_t> availableBytes() const { return m_availableBytes; }

    const std::string& errorDescription() const { return message(); }

private:
    RecordingError(Kind, std::string message, std::optional<std::int64_t> availableBytes = std::nullopt);

    Kind m_kind;
    std::optional<std::int64_t> m_availableBytes;
};

}
