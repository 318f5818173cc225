#pragma once

#include "app/model/captions/TranscriptAudioMap.h"
#include "app/model/captions/TranscriptSource.h"
#include "platform/fs/Url.h"

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace kestrovane {

// One transcription job: whose audio, where its prepared 16 kHz file lies, how that audio maps onto
// source time, the language and the vocabulary hints. Checked before anything is sent for recognition.
struct LocalTranscriptionRequest {
    static constexpr std::array<std::string_view, 3> supportedLanguages { "auto", "ja", "en" };
    static constexpr double framesPerSecond = 16000;
    // Half a frame.
    static constexpr double lengthTolerance = 3.125e-5;
    static constexpr double longestAudio = 3600;

    TranscriptSource source;
    Url audioURL;
    TranscriptAudioMap audioMap;
    std::string language;
    std::vector<std::string> vocabulary;

    // The language, the vocabulary, then the prepared audio: a file from 0 without holes, at most an
    // hour long. Throws TranscriptionEngineFailure (invalidLanguage, invalidVocabulary, invalidAudio)
    // or TranscriptError::invalidTimeRange.
    void validate() const;
    // Whether the decoded audio is as long as the map says, within half a frame; throws invalidAudio.
    void validateAudioLength(std::int64_t frameCount) const;
};

}
