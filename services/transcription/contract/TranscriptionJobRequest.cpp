#include "services/transcription/contract/TranscriptionJobRequest.h"

#include "platform/json/JsonNumbers.h"
#include "platform/json/JsonScalars.h"
#include "platform/json/KeyedReader.h"
#include "services/transcription/contract/TranscriptionPayloadCoding.h"

#include <nlohmann/json.hpp>
#include <utility>

namespace kestrovane {

TranscriptionJobRequest::TranscriptionJobRequest(std::string jobID, std::string modelPath, std::string audioPath, std::int64_t frameCount,
    std::string language, std::string fallbackLanguage, std::vector<std::string> vocabulary)
    : m_jobID(std::move(jobID))
    , m_modelPath(std::move(modelPath))
    , m_audioPath(std::move(audioPath))
    , m_frameCount(frameCount)
    , m_language(std::move(language))
    , m_fallbackLanguage(std::move(fallbackLanguage))
    , m_vocabulary(std::move(vocabulary))
{
}

nlohmann::ordered_json TranscriptionJobRequest::encode() const
{
    auto object = TranscriptionPayloadCoding::objectOfClass(registeredName);
    object["jobID"] = m_jobID;
    object["modelPath"] = m_modelPath;
    object["audioPath"] = m_audioPath;
    object["frameCount"] = m_frameCount;
    object["language"] = m_language;
    object["fallbackLanguage"] = m_fallbackLanguage;
    object["vocabulary"] = m_vocabulary;
    return object;
}

TranscriptionJobRequest TranscriptionJobRequest::decode(const nlohmann::json& value, const RemoteInterface::ClassSet& admitted,
    const CodingPath& path)
{
    using namespace TranscriptionPayloadCoding;
    static const ClassSet vocabularyClasses { std::string(RemoteInterface::arrayClass), std::string(RemoteInterface::stringClass) };
    requireClass(value, registeredName, admitted, path);
    KeyedReader reader(value, path);
    auto jobID = requiredString(reader, "jobID", admitted);
    auto modelPath = requiredString(reader, "modelPath", admitted);
    auto audioPath = requiredString(reader, "audioPath", admitted);
    auto language = requiredString(reader, "language", admitted);
    auto fallbackLanguage = requiredString(reader, "fallbackLanguage", admitted);
    auto vocabulary = readArray(requiredObject(reader, "vocabulary", vocabularyClasses, admitted), reader.pathFor("vocabulary"),
        [](const nlohmann::json& term, const CodingPath& termPath) { return readString(term, termPath); });
    requireKey(reader, "frameCount");
    auto frameCount = readInt64(reader.required("frameCount"), reader.pathFor("frameCount"));
    return { std::move(jobID), std::move(modelPath), std::move(audioPath), frameCount, std::move(language), std::move(fallbackLanguage),
        std::move(vocabulary) };
}

}
