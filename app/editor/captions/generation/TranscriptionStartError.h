#pragma once

#include "platform/error/Error.h"
#include "platform/json/EnumRawValues.h"

#include <string>
#include <string_view>

namespace kestrovane {

// Why caption generation cannot start now, with the text the captions inspector shows for it (looked
// up through the localizer; the English text is the key).
class TranscriptionStartError : public Error {
public:
    enum class Kind { busy, notReady, noAudio, modelNotReady, modelMissing, unfinishedInput };

    explicit TranscriptionStartError(Kind);

    Kind kind() const { return m_kind; }
    const std::string& userMessage() const { return message(); }

    static std::string_view englishMessage(Kind);

private:
    Kind m_kind;
};

template<>
struct EnumRawValues<TranscriptionStartError::Kind> {
    using Kind = TranscriptionStartError::Kind;
    static constexpr std::string_view typeName = "TranscriptionStartError";
    static constexpr RawValueCase<Kind> cases[] = {
        { Kind::busy, "busy" },
        { Kind::notReady, "notReady" },
        { Kind::noAudio, "noAudio" },
        { Kind::modelNotReady, "modelNotReady" },
        { Kind::modelMissing, "modelMissing" },
        { Kind::unfinishedInput, "unfinishedInput" },
    };
};

}
