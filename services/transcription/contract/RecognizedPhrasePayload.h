#pragma once

#include "services/transcription/contract/RecognizedWordPayload.h"

#include <nlohmann/json_fwd.hpp>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace kestrovane {

// One timed phrase of a transcript, as it crosses the service link. Absent pieces and an empty list
// are different values, and both survive coding. Nothing checks that start is not after end.
class RecognizedPhrasePayload {
public:
    static constexpr std::string_view registeredName = "KestrovaneRecognizedPhrasePayload";

    RecognizedPhrasePayload(double start, double end, std::string text, std::optional<std::vector<RecognizedWordPayload>> pieces);

    double start() const { return m_start; }
    double end() const { return m_end; }
    const std::string& text() const { return m_text; }
    const std::optional<std::vector<RecognizedWordPayload>>& pieces() const { return m_pieces; }

    // Leaves the pieces key out when there are none.
    nlohmann::ordered_json encode() const;
    // Reads text, checks that both times are present, reads the pieces when their key is there, then the
    // two times. Throws CodingError.
    static RecognizedPhrasePayload decode(const nlohmann::json&, const RemoteInterface::ClassSet& admitted, const CodingPath& = {});

    bool operator==(const RecognizedPhrasePayload&) const = default;

private:
    double m_start;
    double m_end;
    std::string m_text;
    std::optional<std::vector<RecognizedWordPayload>> m_pieces;
};

}
