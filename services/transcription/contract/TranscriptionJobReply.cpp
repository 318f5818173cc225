#include "services/transcription/contract/TranscriptionJobReply.h"

#include "platform/json/KeyedReader.h"
#include "services/transcription/contract/TranscriptionPayloadCoding.h"

#include <nlohmann/json.hpp>
#include <utility>

namespace kestrovane {

TranscriptionJobReply::TranscriptionJobReply(std::string jobID, std::optional<std::string> failureCode, std::optional<std::string> language,
    std::vector<RecognizedPhrasePayload> phrases)
    : m_jobID(std::move(jobID))
    , m_failureCode(std::move(failureCode))
    , m_language(std::move(language))
    , m_phrases(std::move(phrases))
{
}

nlohmann::ordered_json TranscriptionJobReply::encode() const
{
    auto object = TranscriptionPayloadCoding::objectOfClass(registeredName);
    object["jobID"] = m_jobID;
    if (m_failureCode)
        object["failureCode"] = *m_failureCode;
    if (m_language)
        object["language"] = *m_language;
    auto phrases = nlohmann::ordered_json::array();
    for (const auto& phrase : m_phrases)
        phrases.push_back(phrase.encode());
    object["phrases"] = std::move(phrases);
    return object;
}

TranscriptionJobReply TranscriptionJobReply::decode(const nlohmann::json& value, const RemoteInterface::ClassSet& admitted, const CodingPath& path)
{
    using namespace TranscriptionPayloadCoding;
    static const ClassSet phraseClasses { std::string(RemoteInterface::arrayClass), std::string(RecognizedPhrasePayload::registeredName),
        std::string(RecognizedWordPayload::registeredName), std::string(RemoteInterface::stringClass),
        std::string(RemoteInterface::numberClass) };
    requireClass(value, registeredName, admitted, path);
    KeyedReader reader(value, path);
    auto jobID = requiredString(reader, "jobID", admitted);
    auto failureCode = optionalString(reader, "failureCode", admitted);
    auto language = optionalString(reader, "language", admitted);
    auto phrases = readArray(requiredObject(reader, "phrases", phraseClasses, admitted), reader.pathFor("phrases"),
        [&admitted](const nlohmann::json& element, const CodingPath& elementPath) { return RecognizedPhrasePayload::decode(element, admitted, elementPath); });
    return { std::move(jobID), std::move(failureCode), std::move(language), std::move(phrases) };
}

}
