#pragma once

#include "platform/ipc/RemoteInterface.h"
#include "platform/json/CodingError.h"

#include <nlohmann/json_fwd.hpp>
#include <optional>
#include <string>
#include <string_view>

namespace kestrovane {

// The one reply to a model validation: on success no failure code and the four descriptive fields,
// on failure the failure code alone.
class TranscriptionModelValidationReply {
public:
    static constexpr std::string_view registeredName = "KestrovaneTranscriptionModelValidationReply";

    TranscriptionModelValidationReply(std::optional<std::string> failureCode, std::optional<std::string> engineIdentifier,
        std::optional<std::string> architecture, std::optional<std::string> quantization, bool supportsVocabulary);

    const std::optional<std::string>& failureCode() const { return m_failureCode; }
    // The engine family, for example "whisper.cpp".
    const std::optional<std::string>& engineIdentifier() const { return m_engineIdentifier; }
    const std::optional<std::string>& architecture() const { return m_architecture; }
    // The model's weight format.
    const std::optional<std::string>& quantization() const { return m_quantization; }
    bool supportsVocabulary() const { return m_supportsVocabulary; }

    nlohmann::ordered_json encode() const;
    // Every field may be missing: missing strings read as absent and a missing supportsVocabulary as
    // false, so a reply with no fields at all decodes. A value of the wrong kind still fails (CodingError),
    // as everywhere on the link: a number is never read as a missing failure code.
    static TranscriptionModelValidationReply decode(const nlohmann::json&, const RemoteInterface::ClassSet& admitted, const CodingPath& = {});

    bool operator==(const TranscriptionModelValidationReply&) const = default;

private:
    std::optional<std::string> m_failureCode;
    std::optional<std::string> m_engineIdentifier;
    std::optional<std::string> m_architecture;
    std::optional<std::string> m_quantization;
    bool m_supportsVocabulary;
};

}
