#include "services/ocr/contract/OCRTextRecognitionResponse.h"

#include "platform/json/KeyedReader.h"
#include "services/ocr/contract/OCRPayloadCoding.h"

#include <nlohmann/json.hpp>

namespace kestrovane {

namespace {

bool booleanOrFalse(const nlohmann::json* value)
{
    return value && value->is_boolean() && value->get<bool>();
}

}

OCRTextRecognitionResponse::OCRTextRecognitionResponse(bool succeeded, bool containsText, std::vector<OCRRecognizedLinePayload> lines,
    std::optional<std::string> errorMessage)
    : m_succeeded(succeeded)
    , m_containsText(containsText)
    , m_lines(std::move(lines))
    , m_errorMessage(std::move(errorMessage))
{
}

OCRTextRecognitionResponse OCRTextRecognitionResponse::failure(std::string errorMessage)
{
    return OCRTextRecognitionResponse(false, false, {}, std::move(errorMessage));
}

nlohmann::ordered_json OCRTextRecognitionResponse::encode() const
{
    auto object = OCRPayloadCoding::objectOfClass(registeredName);
    object["succeeded"] = m_succeeded;
    object["containsText"] = m_containsText;
    auto lines = nlohmann::ordered_json::array();
    for (const auto& line : m_lines)
        lines.push_back(line.encode());
    object["lines"] = std::move(lines);
    if (m_errorMessage)
        object["errorMessage"] = *m_errorMessage;
    return object;
}

OCRTextRecognitionResponse OCRTextRecognitionResponse::decode(const nlohmann::json& value, const RemoteInterface::ClassSet& admitted,
    const CodingPath& path)
{
    OCRPayloadCoding::requireClass(value, registeredName, admitted, path);
    const KeyedReader reader(value, path);
    std::vector<OCRRecognizedLinePayload> lines;
    if (auto elements = OCRPayloadCoding::listOfClass(reader.ifPresent("lines"), OCRRecognizedLinePayload::registeredName, admitted)) {
        try {
            for (const auto* element : *elements)
                lines.push_back(OCRRecognizedLinePayload::decode(*element, admitted));
        } catch (const CodingError&) {
            lines.clear();
        }
    }
    const auto* message = reader.ifPresent("errorMessage");
    return OCRTextRecognitionResponse(booleanOrFalse(reader.ifPresent("succeeded")), booleanOrFalse(reader.ifPresent("containsText")),
        std::move(lines), message && message->is_string() ? std::optional(message->get<std::string>()) : std::nullopt);
}

}
