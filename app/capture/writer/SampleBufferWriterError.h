#pragma once

#include "app/capture/encoding/AudioTrackKind.h"
#include "platform/error/Error.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

namespace kestrovane {

// Why a segment writer could not set up, write or finish. The message is the user-facing text;
// the code is "SampleBufferWriterError.<case number>".
class SampleBufferWriterError : public Error {
public:
    enum class Kind {
        cannotAddAudioInput,
        startWritingFailed,
        pixelBufferPoolCreationFailed,
        pixelBufferAllocationFailed,
        cannotAddInput,
        appendFailed,
        pixelBufferPipelineUnavailable,
        notWriting,
        finishWritingFailed,
        finishWritingTimedOut,
        stopCaptureTimedOut,
        cancelled,
    };

    // The cases without values.
    explicit SampleBufferWriterError(Kind);
    static SampleBufferWriterError cannotAddAudioInput(AudioTrackKind);
    static SampleBufferWriterError startWritingFailed(std::shared_ptr<const Error> writerError);
    static SampleBufferWriterError pixelBufferPoolCreationFailed(std::int32_t status);
    static SampleBufferWriterError pixelBufferAllocationFailed(std::int32_t status);

    Kind kind() const { return m_kind; }
    std::optional<AudioTrackKind> track() const { return m_track; }
    std::optional<std::int32_t> status() const { return m_status; }
    const std::shared_ptr<const Error>& writerError() const { return m_writerError; }

    const std::string& errorDescription() const { return message(); }

private:
    SampleBufferWriterError(Kind, std::string message, std::optional<AudioTrackKind>, std::optional<std::int32_t>, std::shared_ptr<const Error>);

    Kind m_kind;
    std::optional<AudioTrackKind> m_track;
    std::optional<std::int32_t> m_status;
    std::shared_ptr<const Error> m_writerError;
};

}
