#pragma once

#include "platform/geometry/Rect.h"
#include "platform/ipc/RemoteInterface.h"
#include "platform/json/CodingError.h"

#include <cstdint>
#include <nlohmann/json_fwd.hpp>
#include <optional>
#include <string_view>
#include <vector>

namespace kestrovane {

// How the text-recognition payloads travel on the service link: a JSON object {"$class": registered
// name, then the fields in order}; a byte buffer as a data object {"$class": "data", "base64": text}; a
// rectangle as {"x", "y", "width", "height"} numbers.
namespace OCRPayloadCoding {

using ClassSet = RemoteInterface::ClassSet;

inline constexpr std::string_view dataClass = "data";

nlohmann::ordered_json objectOfClass(std::string_view registeredName);
// The value must be an object of the registered class, and the position must admit that class.
// Throws CodingError.
void requireClass(const nlohmann::json&, std::string_view registeredName, const ClassSet& admitted, const CodingPath&);

nlohmann::ordered_json encodeData(const std::vector<std::uint8_t>&);
// A data object of strict Base64; the position must admit data. Throws CodingError.
std::vector<std::uint8_t> decodeData(const nlohmann::json&, const ClassSet& admitted, const CodingPath&);

nlohmann::ordered_json encodeRect(const Rect&);
// Four numbers; throws CodingError for anything else.
Rect decodeRect(const nlohmann::json&, const CodingPath&);

// The elements of a list, admitted as an array, whose elements are all objects of elementClass (which
// the position must admit too); nothing for a missing value or anything else.
std::optional<std::vector<const nlohmann::json*>> listOfClass(const nlohmann::json*, std::string_view elementClass, const ClassSet& admitted);

}

}
