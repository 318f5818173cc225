#pragma once

#include "platform/ipc/RemoteInterface.h"
#include "platform/json/CodingError.h"

#include <cstdint>
#include <nlohmann/json_fwd.hpp>
#include <string>
#include <string_view>
#include <vector>

namespace kestrovane {

// One recognition job as the application sends it to the transcription service. Decoding checks the
// form only; ranges and contents are the service's to check.
class TranscriptionJobRequest {
public:
    static constexpr std::string_view registeredName = "KestrovaneTranscriptionJobRequest";

    TranscriptionJobRequest(std::string jobID, std::string modelPath, std::string audioPath, std::int64_t frameCount, std::string language,
        std::string fallbackLanguage, std::vector<std::string> vocabulary);

    const std::string& jobID() const { return m_jobID; }
    // Absolute path of the speech model file.
    const std::string& modelPath() const { return m_modelPath; }
    // Absolute path of the canonical PCM file, and its count of 16 kHz mono samples.
    const std::string& audioPath() const { return m_audioPath; }
    std::int64_t frameCount() const { return m_frameCount; }
    const std::string& language() const { return m_language; }
    const std::string& fallbackLanguage() const { return m_fallbackLanguage; }
    const std::vector<std::string>& vocabulary() const { return m_vocabulary; }

    nlohmann::ordered_json encode() const;
    // Reads the five strings, then the vocabulary, then checks that the frame count is present and reads
    // it as an integer. Throws CodingError.
    static TranscriptionJobRequest decode(const nlohmann::json&, const RemoteInterface::ClassSet& admitted, const CodingPath& = {});

    bool operator==(const TranscriptionJobRequest&) const = default;

private:
    std::string m_jobID;
    std::string m_modelPath;
    std::string m_audioPath;
    std::int64_t m_frameCount;
    std::string m_language;
    std::string m_fallbackLanguage;
    std::vector<std::string> m_vocabulary;
};

}
