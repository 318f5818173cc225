#pragma once

#include "services/transcription/contract/RecognizedPhrasePayload.h"

#include <nlohmann/json_fwd.hpp>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace kestrovane {

// The one reply to a recognition job: on success the transcript's language and its phrases, on
// failure a failure code and no phrases.
class TranscriptionJobReply {
public:
    static constexpr std::string_view registeredName = "KestrovaneTranscriptionJobReply";

    TranscriptionJobReply(std::string jobID, std::optional<std::string> failureCode, std::optional<std::string> language,
        std::vector<RecognizedPhrasePayload> phrases);

    const std::string& jobID() const { return m_jobID; }
    const std::optional<std::string>& failureCode() const { return m_failureCode; }
    const std::optional<std::string>& language() const { return m_language; }
    const std::vector<RecognizedPhrasePayload>& phrases() const { return m_phrases; }

    // Leaves absent optional fields out.
    nlohmann::ordered_json encode() const;
    // Fields in declared order; phrases must be a list of phrase payloads. Throws CodingError.
    static TranscriptionJobReply decode(const nlohmann::json&, const RemoteInterface::ClassSet& admitted, const CodingPath& = {});

    bool operator==(const TranscriptionJobReply&) const = default;

private:
    std::string m_jobID;
    std::optional<std::string> m_failureCode;
    std::optional<std::string> m_language;
    std::vector<RecognizedPhrasePayload> m_phrases;
};

}
