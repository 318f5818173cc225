#pragma once

#include "platform/geometry/Rect.h"
#include "platform/ipc/RemoteInterface.h"
#include "platform/json/CodingError.h"

#include <nlohmann/json_fwd.hpp>
#include <string>
#include <string_view>

namespace kestrovane {

// One character (or one whitespace character) of a recognised line with its own box, in normalised
// image coordinates with the origin at the lower left.
class OCRRecognizedFragmentPayload {
public:
    static constexpr std::string_view registeredName = "KestrovaneOCRRecognizedFragmentPayload";

    OCRRecognizedFragmentPayload(std::string text, Rect boundingBox);

    const std::string& text() const { return m_text; }
    const Rect& boundingBox() const { return m_boundingBox; }

    nlohmann::ordered_json encode() const;
    // Fails without text; an absent box reads as the zero rectangle. Throws CodingError.
    static OCRRecognizedFragmentPayload decode(const nlohmann::json&, const RemoteInterface::ClassSet& admitted, const CodingPath& = {});

    bool operator==(const OCRRecognizedFragmentPayload&) const = default;

private:
    std::string m_text;
    Rect m_boundingBox;
};

}
