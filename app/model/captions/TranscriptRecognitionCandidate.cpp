#include "app/model/captions/TranscriptRecognitionCandidate.h"

#include "app/model/captions/TranscriptError.h"
#include "app/model/captions/TranscriptText.h"
#include "platform/json/KeyedReader.h"
#include "platform/json/KeyedWriter.h"

#include <algorithm>
#include <nlohmann/json.hpp>

namespace kestrovane {

namespace {

[[noreturn]] void failCandidateRecognition()
{
    throw TranscriptError(TranscriptError::Kind::invalidRecognition);
}

std::vector<TranscriptCaption> captionsOfSegments(const std::vector<TranscriptSegment>& segments)
{
    std::vector<TranscriptCaption> captions;
    captions.reserve(segments.size());
    for (const auto& segment : segments)
        captions.push_back({ segment.id, segment.audioRange, segment.text, std::nullopt });
    return captions;
}

}

TranscriptRecognitionCandidate::TranscriptRecognitionCandidate(TranscriptRecognition recognition)
    : m_recognition(std::move(recognition))
    , m_captions(captionsOfSegments(m_recognition.segments()))
{
}

TranscriptRecognitionCandidate::TranscriptRecognitionCandidate(TranscriptRecognition recognition, std::vector<TranscriptCaption> captions)
    : m_recognition(std::move(recognition))
    , m_captions(std::move(captions))
{
    TranscriptCaption::validate(m_captions, m_recognition.audioMap());
    std::size_t totalBytes = 0;
    for (const auto& caption : m_captions)
        totalBytes += caption.text.size();
    if (totalBytes > TranscriptText::maximumStoredTextBytes)
        failCandidateRecognition();
    const auto& segments = m_recognition.segments();
    if (m_captions.size() != segments.size())
        failCandidateRecognition();
    for (std::size_t index = 0; index < segments.size(); ++index) {
        const auto& caption = m_captions[index];
        const auto& segment = segments[index];
        if (caption.id != segment.id || !TranscriptText::equal(caption.text, segment.text)
            || caption.audioRange.start() != segment.audioRange.start() || caption.audioRange.end() != segment.audioRange.end())
            failCandidateRecognition();
    }
}

bool TranscriptRecognitionCandidate::hasWordTimings() const
{
    return std::any_of(m_captions.begin(), m_captions.end(), [](const TranscriptCaption& caption) { return caption.hasWords(); });
}

TranscriptRecognitionCandidate TranscriptRecognitionCandidate::decode(const nlohmann::json& value, const CodingPath& path)
{
    KeyedReader reader(value, path);
    auto recognition = reader.decode("recognition", TranscriptRecognition::decode);
    const nlohmann::json& captions = reader.required("captions");
    if (requireArray(captions, reader.pathFor("captions")) > TranscriptCaption::maximumCaptionCount)
        failCandidateRecognition();
    return TranscriptRecognitionCandidate(std::move(recognition), readArray(captions, reader.pathFor("captions"), TranscriptCaption::decode));
}

nlohmann::json TranscriptRecognitionCandidate::encode(const TranscriptRecognitionCandidate& candidate, const CodingPath& path)
{
    nlohmann::json object;
    KeyedWriter writer(object, path);
    writer.encode("recognition", candidate.m_recognition, TranscriptRecognition::encode);
    writer.writeJson("captions", encodeArray(candidate.m_captions, writer.pathFor("captions"), TranscriptCaption::encode));
    return object;
}

}
