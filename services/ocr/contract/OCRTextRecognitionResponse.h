#pragma once

#include "services/ocr/contract/OCRRecognizedLinePayload.h"

#include <nlohmann/json_fwd.hpp>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace kestrovane {

// The one reply of either text-recognition operation: on success whether the image holds text and its
// lines, on failure the error's description.
class OCRTextRecognitionResponse {
public:
    static constexpr std::string_view registeredName = "KestrovaneOCRTextRecognitionResponse";

    OCRTextRecognitionResponse(bool succeeded, bool containsText, std::vector<OCRRecognizedLinePayload> lines, std::optional<std::string> errorMessage);

    // succeeded false, containsText false, no lines.
    static OCRTextRecognitionResponse failure(std::string errorMessage);

    bool succeeded() const { return m_succeeded; }
    bool containsText() const { return m_containsText; }
    const std::vector<OCRRecognizedLinePayload>& lines() const { return m_lines; }
    const std::optional<std::string>& errorMessage() const { return m_errorMessage; }

    // Leaves errorMessage out when there is none.
    nlohmann::ordered_json encode() const;
    // Never fails on its fields: absent or malformed Booleans read as false, lines that are absent or
    // not a list of line payloads as none, a missing or malformed message as none. Throws CodingError
    // only when the value is no response at all.
    static OCRTextRecognitionResponse decode(const nlohmann::json&, const RemoteInterface::ClassSet& admitted, const CodingPath& = {});

    bool operator==(const OCRTextRecognitionResponse&) const = default;

private:
    bool m_succeeded;
    bool m_containsText;
    std::vector<OCRRecognizedLinePayload> m_lines;
    std::optional<std::string> m_errorMessage;
};

}
