#pragma once

#include "platform/error/Error.h"
#include "platform/json/EnumRawValues.h"

#include <string>
#include <string_view>

namespace kestrovane {

// The failure of a caption edit, with the message shown to the user (looked up through the localizer;
// the English text is the key).
class CaptionOperationError : public Error {
public:
    enum class Kind {
        noTranscript,
        unknownCaption,
        invalidTextOffset,
        invalidTime,
        blankText,
        captionTooShort,
        noNextCaption,
        cannotMerge,
        noAudio,
        invalidCaption,
        busy,
        unfinishedInput,
        staleDraft,
        staleCaption,
        manualEditsRequireReview,
    };

    explicit CaptionOperationError(Kind);

    Kind kind() const { return m_kind; }
    const std::string& userMessage() const { return message(); }

    static std::string_view englishMessage(Kind);

private:
    Kind m_kind;
};

template<>
struct EnumRawValues<CaptionOperationError::Kind> {
    using Kind = CaptionOperationError::Kind;
    static constexpr std::string_view typeName = "CaptionOperationError";
    static constexpr RawValueCase<Kind> cases[] = {
        { Kind::noTranscript, "noTranscript" },
        { Kind::unknownCaption, "unknownCaption" },
        { Kind::invalidTextOffset, "invalidTextOffset" },
        { Kind::invalidTime, "invalidTime" },
        { Kind::blankText, "blankText" },
        { Kind::captionTooShort, "captionTooShort" },
        { Kind::noNextCaption, "noNextCaption" },
        { Kind::cannotMerge, "cannotMerge" },
        { Kind::noAudio, "noAudio" },
        { Kind::invalidCaption, "invalidCaption" },
        { Kind::busy, "busy" },
        { Kind::unfinishedInput, "unfinishedInput" },
        { Kind::staleDraft, "staleDraft" },
        { Kind::staleCaption, "staleCaption" },
        { Kind::manualEditsRequireReview, "manualEditsRequireReview" },
    };
};

}
