#include "app/capture/errors/RecordingError.h"

#include "app/capture/errors/ByteCountText.h"
#include "platform/text/Localizer.h"

namespace kestrovane {

namespace {

std::string localized(std::string_view text)
{
    return Localizer::shared().localizedString(text);
}

}

RecordingError::RecordingError(Kind kind, std::string message, std::optional<std::int64_t> availableBytes)
    : Error("RecordingError." + std::to_string(static_cast<int>(kind)), std::move(message))
    , m_kind(kind)
    , m_availableBytes(availableBytes)
{
}

RecordingError RecordingError::lowDiskSpace(std::optional<std::int64_t> availableBytes)
{
    const std::string amount = availableBytes ? fileByteCountText(*availableBytes) : "—";
    return RecordingError(Kind::lowDiskSpace,
        fillPlaceholders(localized("Recording location has less than 1 GB free (%@ available). Free up space before recording."), { amount }),
        availableBytes);
}

RecordingError RecordingError::recordingFailed(std::string message)
{
    return RecordingError(Kind::recordingFailed, std::move(message));
}

RecordingError RecordingError::recordingFailedLocalizing(std::string_view text)
{
    return recordingFailed(localized(text));
}

RecordingError RecordingError::emptyRecording(std::string message)
{
    return RecordingError(Kind::emptyRecording, std::move(message));
}

RecordingError RecordingError::noDisplaySelected()
{
    return RecordingError(Kind::noDisplaySelected, localized("No screen selected. Choose one using the \"Select Screen\" button."));
}

RecordingError RecordingError::alreadyRecording()
{
    return RecordingError(Kind::alreadyRecording, localized("Already recording"));
}

RecordingError RecordingError::notRecording()
{
    return RecordingError(Kind::notRecording, localized("Not currently recording"));
}

RecordingError RecordingError::outputURLCreationFailed()
{
    return RecordingError(Kind::outputURLCreationFailed, localized("Couldn’t create output file"));
}

RecordingError RecordingError::permissionDenied()
{
    return RecordingError(Kind::permissionDenied, localized("Screen Recording access is off. Allow it in Settings and restart Kestrovane."));
}

}
