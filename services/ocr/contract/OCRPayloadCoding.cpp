#include "services/ocr/contract/OCRPayloadCoding.h"

#include "platform/crypto/Base64.h"
#include "platform/json/JsonNumbers.h"
#include "platform/json/JsonScalars.h"
#include "platform/json/KeyedReader.h"

#include <nlohmann/json.hpp>

namespace kestrovane {

nlohmann::ordered_json OCRPayloadCoding::objectOfClass(std::string_view registeredName)
{
    nlohmann::ordered_json object = nlohmann::ordered_json::object();
    object[std::string(RemoteInterface::classKey)] = registeredName;
    return object;
}

void OCRPayloadCoding::requireClass(const nlohmann::json& value, std::string_view registeredName, const ClassSet& admitted, const CodingPath& path)
{
    const auto className = RemoteInterface::wireClass(value);
    if (!value.is_object() || className != registeredName)
        throw CodingError(CodingError::Kind::typeMismatch, path, "Expected an object of the class " + std::string(registeredName) + ".");
    if (!admitted.contains(*className))
        throw CodingError(CodingError::Kind::dataCorrupted, path, "The class " + *className + " is not allowed here.");
}

nlohmann::ordered_json OCRPayloadCoding::encodeData(const std::vector<std::uint8_t>& bytes)
{
    nlohmann::ordered_json object = objectOfClass(dataClass);
    object["base64"] = base64Encode(bytes);
    return object;
}

std::vector<std::uint8_t> OCRPayloadCoding::decodeData(const nlohmann::json& value, const ClassSet& admitted, const CodingPath& path)
{
    requireClass(value, dataClass, admitted, path);
    const KeyedReader reader(value, path);
    auto bytes = base64Decode(readString(reader.required("base64"), reader.pathFor("base64")));
    if (!bytes)
        throw CodingError(CodingError::Kind::dataCorrupted, reader.pathFor("base64"), "The data is not Base64.");
    return std::move(*bytes);
}

nlohmann::ordered_json OCRPayloadCoding::encodeRect(const Rect& rect)
{
    return nlohmann::ordered_json { { "x", rect.x }, { "y", rect.y }, { "width", rect.width }, { "height", rect.height } };
}

Rect OCRPayloadCoding::decodeRect(const nlohmann::json& value, const CodingPath& path)
{
    const KeyedReader reader(value, path);
    auto number = [&](std::string_view key) { return readDouble(reader.required(key), reader.pathFor(key)); };
    return Rect { number("x"), number("y"), number("width"), number("height") };
}

std::optional<std::vector<const nlohmann::json*>> OCRPayloadCoding::listOfClass(const nlohmann::json* value, std::string_view elementClass,
    const ClassSet& admitted)
{
    if (!value || !value->is_array() || !admitted.contains(RemoteInterface::arrayClass) || !admitted.contains(elementClass))
        return std::nullopt;
    std::vector<const nlohmann::json*> elements;
    elements.reserve(value->size());
    for (const auto& element : *value) {
        if (RemoteInterface::wireClass(element) != elementClass)
            return std::nullopt;
        elements.push_back(&element);
    }
    return elements;
}

}
