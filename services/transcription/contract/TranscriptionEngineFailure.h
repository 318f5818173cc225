#pragma once

#include "platform/error/Error.h"
#include "platform/json/EnumRawValues.h"

#include <string_view>

namespace kestrovane {

// The failures of a recognition job, shared by the application and the transcription service. The code
// is the one that crosses between them: "engine." followed by the case name.
class TranscriptionEngineFailure : public Error {
public:
    enum class Kind {
        invalidMedia,
        missingAudioTrack,
        unsupportedAudioFormat,
        invalidTiming,
        durationLimitExceeded,
        tooManyTimingSpans,
        audioReadFailed,
        storageUnavailable,
        invalidLanguage,
        invalidVocabulary,
        invalidAudio,
        noSpeech,
        recognitionFailed,
        invalidRecognition,
        alreadyUsed,
        recognitionServiceInterrupted,
    };

    explicit TranscriptionEngineFailure(Kind);

    Kind kind() const { return m_kind; }

private:
    Kind m_kind;
};

template<>
struct EnumRawValues<TranscriptionEngineFailure::Kind> {
    using Kind = TranscriptionEngineFailure::Kind;
    static constexpr std::string_view typeName = "TranscriptionEngineFailure";
    static constexpr RawValueCase<Kind> cases[] = {
        { Kind::invalidMedia, "invalidMedia" },
        { Kind::missingAudioTrack, "missingAudioTrack" },
        { Kind::unsupportedAudioFormat, "unsupportedAudioFormat" },
        { Kind::invalidTiming, "invalidTiming" },
        { Kind::durationLimitExceeded, "durationLimitExceeded" },
        { Kind::tooManyTimingSpans, "tooManyTimingSpans" },
        { Kind::audioReadFailed, "audioReadFailed" },
        { Kind::storageUnavailable, "storageUnavailable" },
        { Kind::invalidLanguage, "invalidLanguage" },
        { Kind::invalidVocabulary, "invalidVocabulary" },
        { Kind::invalidAudio, "invalidAudio" },
        { Kind::noSpeech, "noSpeech" },
        { Kind::recognitionFailed, "recognitionFailed" },
        { Kind::invalidRecognition, "invalidRecognition" },
        { Kind::alreadyUsed, "alreadyUsed" },
        { Kind::recognitionServiceInterrupted, "recognitionServiceInterrupted" },
    };
};

}
