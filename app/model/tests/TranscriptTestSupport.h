#pragma once

#include "app/model/captions/CaptionOperationError.h"
#include "app/model/captions/TranscriptDocument.h"
#include "app/model/captions/TranscriptError.h"
#include "services/transcription/contract/TranscriptionEngineFailure.h"

#include <functional>
#include <gtest/gtest.h>
#include <optional>
#include <string>
#include <vector>

namespace kestrovane {

// Runs `body` and returns the kind of the `Failure` it threw, or none (after recording a test failure).
template<typename Failure>
std::optional<typename Failure::Kind> failureKind(const std::function<void()>& body)
{
    try {
        body();
    } catch (const Failure& error) {
        return error.kind();
    } catch (const std::exception& error) {
        ADD_FAILURE() << "expected another error than " << error.what();
        return std::nullopt;
    }
    ADD_FAILURE() << "expected an error";
    return std::nullopt;
}

inline std::optional<TranscriptError::Kind> transcriptFailure(const std::function<void()>& body)
{
    return failureKind<TranscriptError>(body);
}

inline TranscriptTimeRange timeRange(double start, double end)
{
    return TranscriptTimeRange(start, end);
}

// One span whose audio time equals source time over [0, length].
inline TranscriptAudioMap straightAudioMap(double length = 100)
{
    return TranscriptAudioMap({ { timeRange(0, length), timeRange(0, length) } });
}

inline TranscriptSegment testSegment(std::string text, double start, double end)
{
    return { Uuid::random(), timeRange(start, end), std::move(text) };
}

inline const Uuid& testProjectID()
{
    static const Uuid id = *Uuid::fromString("E621E1F8-C36C-495A-93FC-0C247A3E6E5F");
    return id;
}

inline TranscriptSource testSource(std::vector<std::int32_t> tracks = { 1 }, std::optional<TranscriptSource::Role> role = std::nullopt,
    std::optional<std::string> digest = std::nullopt)
{
    return TranscriptSource(testProjectID(), std::move(tracks), role, std::move(digest));
}

inline TranscriptRecognition testRecognition(std::vector<TranscriptSegment> segments, TranscriptSource source = testSource(),
    TranscriptAudioMap audioMap = straightAudioMap())
{
    return TranscriptRecognition(Uuid::random(), std::move(source), std::move(audioMap), "whisper.cpp", "whisper-large-v3-turbo", "en", std::move(segments));
}

// Two segments, "Hello" over [0, 1] and "world" over [1, 2].
inline TranscriptDocument helloWorldDocument()
{
    return TranscriptDocument(TranscriptRecognitionCandidate(testRecognition({ testSegment("Hello", 0, 1), testSegment("world", 1, 2) })));
}

inline TranscriptCaption captionOf(const TranscriptSegment& segment)
{
    return { segment.id, segment.audioRange, segment.text, std::nullopt };
}

inline std::optional<CaptionOperationError::Kind> operationFailure(const std::function<void()>& body)
{
    return failureKind<CaptionOperationError>(body);
}

inline std::optional<TranscriptionEngineFailure::Kind> engineFailure(const std::function<void()>& body)
{
    return failureKind<TranscriptionEngineFailure>(body);
}

inline TranscriptWord testWord(std::string text, double start, double end)
{
    return TranscriptWord::make(std::move(text), timeRange(start, end));
}

// A caption without word timings.
inline TranscriptCaption plainCaption(std::string text, double start, double end)
{
    return { Uuid::random(), timeRange(start, end), std::move(text), std::nullopt };
}

}
