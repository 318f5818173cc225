#pragma once

#include "platform/ipc/RemoteInterface.h"
#include "platform/json/CodingError.h"

#include <nlohmann/json_fwd.hpp>
#include <string>
#include <string_view>

namespace kestrovane {

// One timed piece (a word or a token) of a recognised phrase, as it crosses the service link. Times
// are seconds from the start of the submitted audio.
class RecognizedWordPayload {
public:
    static constexpr std::string_view registeredName = "KestrovaneRecognizedPiecePayload";

    RecognizedWordPayload(std::string text, double start, double end);

    const std::string& text() const { return m_text; }
    double start() const { return m_start; }
    double end() const { return m_end; }

    nlohmann::ordered_json encode() const;
    // Reads text, then checks that both times are present, then reads them. Throws CodingError.
    static RecognizedWordPayload decode(const nlohmann::json&, const RemoteInterface::ClassSet& admitted, const CodingPath& = {});

    bool operator==(const RecognizedWordPayload&) const = default;

private:
    std::string m_text;
    double m_start;
    double m_end;
};

}
