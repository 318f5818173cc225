#include "services/transcription/contract/TranscriptionModelValidationReply.h"

#include "platform/json/KeyedReader.h"
#include "services/transcription/contract/TranscriptionPayloadCoding.h"

#include <nlohmann/json.hpp>
#include <utility>

namespace kestrovane {

TranscriptionModelValidationReply::TranscriptionModelValidationReply(std::optional<std::string> failureCode,
    std::optional<std::string> engineIdentifier, std::optional<std::string> architecture, std::optional<std::string> quantization,
    bool supportsVocabulary)
    : m_failureCode(std::move(failureCode))
    , m_engineIdentifier(std::move(engineIdentifier))
    , m_architecture(std::move(architecture))
    , m_quantization(std::move(quantization))
    , m_supportsVocabulary(supportsVocabulary)
{
}

nlohmann::ordered_json TranscriptionModelValidationReply::encode() const
{
    auto object = TranscriptionPayloadCoding::objectOfClass(registeredName);
    const std::pair<const char*, const std::optional<std::string>*> strings[] = {
        { "failureCode", &m_failureCode },
        { "engineIdentifier", &m_engineIdentifier },
        { "architecture", &m_architecture },
        { "quantization", &m_quantization },
    };
    for (const auto& [key, value] : strings) {
        if (*value)
            object[key] = **value;
    }
    object["supportsVocabulary"] = m_supportsVocabulary;
    return object;
}

TranscriptionModelValidationReply TranscriptionModelValidationReply::decode(const nlohmann::json& value,
    const RemoteInterface::ClassSet& admitted, const CodingPath& path)
{
    using namespace TranscriptionPayloadCoding;
    requireClass(value, registeredName, admitted, path);
    KeyedReader reader(value, path);
    auto failureCode = optionalString(reader, "failureCode", admitted);
    auto engineIdentifier = optionalString(reader, "engineIdentifier", admitted);
    auto architecture = optionalString(reader, "architecture", admitted);
    auto quantization = optionalString(reader, "quantization", admitted);
    bool supportsVocabulary = reader.readBoolIfPresent("supportsVocabulary").value_or(false);
    return { std::move(failureCode), std::move(engineIdentifier), std::move(architecture), std::move(quantization), supportsVocabulary };
}

}
