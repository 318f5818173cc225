#pragma once

#include "platform/geometry/Rect.h"
#include "services/ocr/contract/OCRRecognizedFragmentPayload.h"

#include <nlohmann/json_fwd.hpp>
#include <string>
#include <string_view>
#include <vector>

namespace kestrovane {

// One recognised text line: its text as the recognizer read it, its box, and one fragment per
// character that has a box of its own.
class OCRRecognizedLinePayload {
public:
    static constexpr std::string_view registeredName = "KestrovaneOCRRecognizedLinePayload";

    OCRRecognizedLinePayload(std::string text, Rect boundingBox, std::vector<OCRRecognizedFragmentPayload> fragments);

    const std::string& text() const { return m_text; }
    const Rect& boundingBox() const { return m_boundingBox; }
    const std::vector<OCRRecognizedFragmentPayload>& fragments() const { return m_fragments; }

    nlohmann::ordered_json encode() const;
    // Fails without text; an absent box reads as the zero rectangle, and fragments that are absent or
    // not a list of fragment payloads as none. Throws CodingError.
    static OCRRecognizedLinePayload decode(const nlohmann::json&, const RemoteInterface::ClassSet& admitted, const CodingPath& = {});

    bool operator==(const OCRRecognizedLinePayload&) const = default;

private:
    std::string m_text;
    Rect m_boundingBox;
    std::vector<OCRRecognizedFragmentPayload> m_fragments;
};

}
