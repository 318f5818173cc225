#pragma once

#include "platform/json/CodingError.h"

#include <functional>
#include <nlohmann/json_fwd.hpp>
#include <string>
#include <string_view>

namespace kestrovane {

// The strict reading of contract records: every key required, every value of its own JSON type.
// Each failure is a CodingError naming the key and the coding path.
namespace ContractCoding {

const nlohmann::json& requireObject(const nlohmann::json&, const CodingPath&);
const nlohmann::json& requireArray(const nlohmann::json&, const CodingPath&);
// The member under key of an object already checked with requireObject.
const nlohmann::json& requireMember(const nlohmann::json& object, const std::string& key, const CodingPath&);
const std::string& readString(const nlohmann::json&, const CodingPath&);
bool readBool(const nlohmann::json&, const CodingPath&);

// Requires an array and visits its elements in order, each with its own coding path.
void forEachElement(const nlohmann::json&, const CodingPath&,
    const std::function<void(const nlohmann::json& element, const CodingPath& elementPath)>&);

[[noreturn]] void failInvalidRawValue(std::string_view typeName, std::string_view value, const CodingPath&);

CodingPath appending(const CodingPath&, std::string component);

}

}
