#pragma once

#include "app/model/captions/TranscriptAudioMap.h"
#include "app/model/captions/TranscriptSegment.h"
#include "app/model/captions/TranscriptSource.h"

#include <cstddef>
#include <string>
#include <vector>

namespace kestrovane {

// One run of speech recognition over a project's audio. Every way of making one validates it.
class TranscriptRecognition {
public:
    static constexpr std::size_t maximumSegmentCount = 20000;

    // The three names follow the transcript identifier rule; at most 20,000 segments with unique ids,
    // texts of at most 65,536 bytes each and 8,388,608 in all, every range covered by the audio map.
    // Throws TranscriptError::invalidRecognition.
    TranscriptRecognition(Uuid id, TranscriptSource, TranscriptAudioMap, std::string engineIdentifier,
        std::string modelIdentifier, std::string language, std::vector<TranscriptSegment> segments);

    const Uuid& id() const { return m_id; }
    const TranscriptSource& source() const { return m_source; }
    const TranscriptAudioMap& audioMap() const { return m_audioMap; }
    const std::string& engineIdentifier() const { return m_engineIdentifier; }
    const std::string& modelIdentifier() const { return m_modelIdentifier; }
    const std::string& language() const { return m_language; }
    const std::vector<TranscriptSegment>& segments() const { return m_segments; }

    static TranscriptRecognition decode(const nlohmann::json&, const CodingPath& = {});
    static nlohmann::json encode(const TranscriptRecognition&, const CodingPath& = {});

    bool operator==(const TranscriptRecognition&) const;

private:
    Uuid m_id;
    TranscriptSource m_source;
    TranscriptAudioMap m_audioMap;
    std::string m_engineIdentifier;
    std::string m_modelIdentifier;
    std::string m_language;
    std::vector<TranscriptSegment> m_segments;
};

}
