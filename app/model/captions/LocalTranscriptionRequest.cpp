#include "app/model/captions/LocalTranscriptionRequest.h"

#include "services/transcription/contract/TranscriptionEngineFailure.h"
#include "services/transcription/contract/TranscriptionVocabulary.h"

#include <algorithm>
#include <cmath>

namespace kestrovane {

namespace {

using EngineFailureKind = TranscriptionEngineFailure::Kind;

}

void LocalTranscriptionRequest::validate() const
{
    if (std::find(supportedLanguages.begin(), supportedLanguages.end(), language) == supportedLanguages.end())
        throw TranscriptionEngineFailure(EngineFailureKind::invalidLanguage);
    try {
        TranscriptionVocabulary::validate(vocabulary);
    } catch (const TranscriptionVocabulary::Issue&) {
        throw TranscriptionEngineFailure(EngineFailureKind::invalidVocabulary);
    }
    const auto& spans = audioMap.spans();
    if (!audioURL.localFilePath() || spans.empty() || spans.front().audioRange.start() != 0)
        throw TranscriptionEngineFailure(EngineFailureKind::invalidAudio);
    double end = spans.back().audioRange.end();
    if (!(end <= longestAudio))
        throw TranscriptionEngineFailure(EngineFailureKind::invalidAudio);
    if (!audioMap.covers(TranscriptTimeRange(0, end)))
        throw TranscriptionEngineFailure(EngineFailureKind::invalidAudio);
}

void LocalTranscriptionRequest::validateAudioLength(std::int64_t frameCount) const
{
    const auto& spans = audioMap.spans();
    if (spans.empty())
        throw TranscriptionEngineFailure(EngineFailureKind::invalidAudio);
    double expectedEnd = spans.back().audioRange.end();
    double difference = std::fabs(static_cast<double>(frameCount) / framesPerSecond - expectedEnd);
    if (!(difference <= lengthTolerance))
        throw TranscriptionEngineFailure(EngineFailureKind::invalidAudio);
}

}
