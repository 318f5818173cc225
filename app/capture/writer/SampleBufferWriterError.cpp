#include "app/capture/writer/SampleBufferWriterError.h"

#include "app/capture/writer/SampleBufferWriter.h"
#include "platform/fs/PosixError.h"
#include "platform/text/Localizer.h"

#include <cerrno>

namespace kestrovane {

namespace {

constexpr std::pair<SampleBufferWriterError::Kind, const char*> plainTexts[] = {
    { SampleBufferWriterError::Kind::cannotAddInput, "Recording couldn’t be prepared." },
    { SampleBufferWriterError::Kind::appendFailed, "Recording couldn’t write the latest frame." },
    { SampleBufferWriterError::Kind::pixelBufferPipelineUnavailable, "The recording engine is unavailable" },
    { SampleBufferWriterError::Kind::notWriting, "Recording couldn’t continue writing to the output file." },
    { SampleBufferWriterError::Kind::finishWritingFailed, "Recording couldn’t finish writing the file." },
    { SampleBufferWriterError::Kind::finishWritingTimedOut, "Recording timed out while finalizing the file." },
    { SampleBufferWriterError::Kind::stopCaptureTimedOut, "Recording couldn’t stop safely before finalizing the file." },
    { SampleBufferWriterError::Kind::cancelled, "Recording writing was cancelled." },
};

std::string localized(std::string_view text)
{
    return Localizer::shared().localizedString(text);
}

std::string plainText(SampleBufferWriterError::Kind kind)
{
    for (const auto& [candidate, text] : plainTexts) {
        if (candidate == kind)
            return localized(text);
    }
    // The cases with values have constructors of their own.
    return localized("Recording couldn’t be prepared.");
}

std::string preparationText(std::int32_t status)
{
    return localized("Couldn’t prepare the recording") + " (CVReturn " + std::to_string(status) + ")";
}

}

SampleBufferWriterError::SampleBufferWriterError(Kind kind, std::string message, std::optional<AudioTrackKind> track,
    std::optional<std::int32_t> status, std::shared_ptr<const Error> writerError)
    : Error("SampleBufferWriterError." + std::to_string(static_cast<int>(kind)), std::move(message))
    , m_kind(kind)
    , m_track(track)
    , m_status(status)
    , m_writerError(std::move(writerError))
{
}

SampleBufferWriterError::SampleBufferWriterError(Kind kind)
    : SampleBufferWriterError(kind, plainText(kind), std::nullopt, std::nullopt, nullptr)
{
}

SampleBufferWriterError SampleBufferWriterError::cannotAddAudioInput(AudioTrackKind track)
{
    std::string text = track == AudioTrackKind::system ? localized("System audio couldn’t be included in the recording")
                                                       : localized("Microphone audio couldn’t be included in the recording");
    return { Kind::cannotAddAudioInput, std::move(text), track, std::nullopt, nullptr };
}

SampleBufferWriterError SampleBufferWriterError::startWritingFailed(std::shared_ptr<const Error> writerError)
{
    std::string detail = writerError ? writerError->message() : localized("No additional details were available.");
    return { Kind::startWritingFailed, localized("Recording couldn’t start writing to the output file.") + " " + detail, std::nullopt, std::nullopt, std::move(writerError) };
}

SampleBufferWriterError SampleBufferWriterError::pixelBufferPoolCreationFailed(std::int32_t status)
{
    return { Kind::pixelBufferPoolCreationFailed, preparationText(status), std::nullopt, status, nullptr };
}

SampleBufferWriterError SampleBufferWriterError::pixelBufferAllocationFailed(std::int32_t status)
{
    return { Kind::pixelBufferAllocationFailed, preparationText(status), std::nullopt, status, nullptr };
}

bool SampleBufferWriter::State::failedForFullDisk() const
{
    if (kind != Kind::failed)
        return false;
    for (const Error* cause = error.get(); cause; cause = cause->chainedCause()) {
        if (const auto* posix = dynamic_cast<const PosixError*>(cause); posix && posix->errorNumber() == ENOSPC)
            return true;
    }
    return false;
}

}
