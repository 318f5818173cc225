#include "contract/ContractCoding.h"

#include <nlohmann/json.hpp>

namespace kestrovane::ContractCoding {

namespace {

[[noreturn]] void failType(const char* expected, const nlohmann::json& json, const CodingPath& path)
{
    throw CodingError(CodingError::Kind::typeMismatch, path,
        std::string("Expected to decode ") + expected + " but found " + json.type_name() + " instead.");
}

}

const nlohmann::json& requireObject(const nlohmann::json& json, const CodingPath& path)
{
    if (!json.is_object())
        failType("a dictionary", json, path);
    return json;
}

const nlohmann::json& requireArray(const nlohmann::json& json, const CodingPath& path)
{
    if (!json.is_array())
        failType("an array", json, path);
    return json;
}

const nlohmann::json& requireMember(const nlohmann::json& object, const std::string& key, const CodingPath& path)
{
    auto found = object.find(key);
    if (found == object.end())
        throw CodingError(CodingError::Kind::keyNotFound, appending(path, key),
            "No value associated with key \"" + key + "\".");
    return *found;
}

const std::string& readString(const nlohmann::json& json, const CodingPath& path)
{
    if (!json.is_string())
        failType("String", json, path);
    return json.get_ref<const std::string&>();
}

bool readBool(const nlohmann::json& json, const CodingPath& path)
{
    if (!json.is_boolean())
        failType("Bool", json, path);
    return json.get<bool>();
}

void forEachElement(const nlohmann::json& json, const CodingPath& path,
    const std::function<void(const nlohmann::json&, const CodingPath&)>& visit)
{
    requireArray(json, path);
    for (std::size_t index = 0; index < json.size(); ++index)
        visit(json[index], appending(path, std::to_string(index)));
}

void failInvalidRawValue(std::string_view typeName, std::string_view value, const CodingPath& path)
{
    throw CodingError(CodingError::Kind::dataCorrupted, path,
        "Cannot initialize " + std::string(typeName) + " from invalid String value " + std::string(value));
}

CodingPath appending(const CodingPath& path, std::string component)
{
    CodingPath result = path;
    result.push_back(std::move(component));
    return result;
}

}
