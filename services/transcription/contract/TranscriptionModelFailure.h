#pragma once

#include "platform/error/Error.h"
#include "platform/json/EnumRawValues.h"

#include <string>
#include <string_view>

namespace kestrovane {

// The failures of speech-model handling, shared by the application and the transcription service. The
// code is the one that crosses between them: "model." followed by the case name.
class TranscriptionModelFailure : public Error {
public:
    enum class Kind {
        storageUnavailable,
        registryCorrupt,
        unsupportedFormat,
        missingFile,
        needsReselection,
        runtimeUnavailable,
        invalidResponse,
        insufficientSpace,
        sizeMismatch,
        hashMismatch,
        modelInUse,
        modelAlreadyManaged,
        modelLimitReached,
        busy,
        verificationFailed,
        downloadFailed,
    };

    explicit TranscriptionModelFailure(Kind);

    Kind kind() const { return m_kind; }
    // The failure as the user reads it, through the localizer; the English text is the key.
    std::string displayMessage() const;
    static std::string_view englishMessage(Kind);

private:
    Kind m_kind;
};

template<>
struct EnumRawValues<TranscriptionModelFailure::Kind> {
    using Kind = TranscriptionModelFailure::Kind;
    static constexpr std::string_view typeName = "TranscriptionModelFailure";
    static constexpr RawValueCase<Kind> cases[] = {
        { Kind::storageUnavailable, "storageUnavailable" },
        { Kind::registryCorrupt, "registryCorrupt" },
        { Kind::unsupportedFormat, "unsupportedFormat" },
        { Kind::missingFile, "missingFile" },
        { Kind::needsReselection, "needsReselection" },
        { Kind::runtimeUnavailable, "runtimeUnavailable" },
        { Kind::invalidResponse, "invalidResponse" },
        { Kind::insufficientSpace, "insufficientSpace" },
        { Kind::sizeMismatch, "sizeMismatch" },
        { Kind::hashMismatch, "hashMismatch" },
        { Kind::modelInUse, "modelInUse" },
        { Kind::modelAlreadyManaged, "modelAlreadyManaged" },
        { Kind::modelLimitReached, "modelLimitReached" },
        { Kind::busy, "busy" },
        { Kind::verificationFailed, "verificationFailed" },
        { Kind::downloadFailed, "downloadFailed" },
    };
};

}
