#pragma once

#include "platform/error/Error.h"
#include "platform/json/EnumRawValues.h"

#include <string>
#include <string_view>

namespace kestrovane {

// The failure of the transcript model. The cases carry no wording of their own: the views that show a
// transcript failure supply it; the message here is for logs.
class TranscriptError : public Error {
public:
    enum class Kind {
        invalidTimeRange,
        invalidAudioMapping,
        invalidSource,
        invalidRecognition,
        unsupportedSchemaVersion,
        unknownSegment,
        incompatibleSource,
        manualEditsRequireReview,
        noPendingRecognition,
        staleGeneration,
    };

    explicit TranscriptError(Kind);
    // For a case raised where a person reads it and the kind alone would leave them without a reason.
    TranscriptError(Kind, std::string message);

    Kind kind() const { return m_kind; }
    bool hasDescription() const noexcept override { return m_hasDescription; }

private:
    Kind m_kind;
    bool m_hasDescription = false;
};

// Throws the error of a recognition result that breaks the transcript's rules.
[[noreturn]] void failInvalidRecognition();

template<>
struct EnumRawValues<TranscriptError::Kind> {
    using Kind = TranscriptError::Kind;
    static constexpr std::string_view typeName = "TranscriptError";
    static constexpr RawValueCase<Kind> cases[] = {
        { Kind::invalidTimeRange, "invalidTimeRange" },
        { Kind::invalidAudioMapping, "invalidAudioMapping" },
        { Kind::invalidSource, "invalidSource" },
        { Kind::invalidRecognition, "invalidRecognition" },
        { Kind::unsupportedSchemaVersion, "unsupportedSchemaVersion" },
        { Kind::unknownSegment, "unknownSegment" },
        { Kind::incompatibleSource, "incompatibleSource" },
        { Kind::manualEditsRequireReview, "manualEditsRequireReview" },
        { Kind::noPendingRecognition, "noPendingRecognition" },
        { Kind::staleGeneration, "staleGeneration" },
    };
};

}
