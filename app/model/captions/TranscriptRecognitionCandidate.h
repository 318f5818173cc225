#pragma once

#include "app/model/captions/TranscriptCaption.h"
#include "app/model/captions/TranscriptRecognition.h"

#include <vector>

namespace kestrovane {

// A recognition with the captions made from it, one per segment in segment order, matching the
// segment's id, text and range exactly; a caption may add word timings and nothing else.
class TranscriptRecognitionCandidate {
public:
    // Captions copied from the segments, without words. Never fails.
    explicit TranscriptRecognitionCandidate(TranscriptRecognition);
    // Throws TranscriptError::invalidRecognition, or invalidAudioMapping for a caption outside the map.
    TranscriptRecognitionCandidate(TranscriptRecognition, std::vector<TranscriptCaption>);

    const TranscriptRecognition& recognition() const { return m_recognition; }
    const std::vector<TranscriptCaption>& captions() const { return m_captions; }
    // Whether any caption carries a word list, an empty one included.
    bool hasWordTimings() const;

    static TranscriptRecognitionCandidate decode(const nlohmann::json&, const CodingPath& = {});
    static nlohmann::json encode(const TranscriptRecognitionCandidate&, const CodingPath& = {});

    bool operator==(const TranscriptRecognitionCandidate&) const = default;

private:
    TranscriptRecognition m_recognition;
    std::vector<TranscriptCaption> m_captions;
};

}
