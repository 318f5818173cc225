#pragma once

#include "platform/error/Error.h"
#include "platform/json/EnumRawValues.h"

#include <string_view>

namespace kestrovane {

// The failure of caption output as a whole (burned-in captions and subtitle files), with the message
// shown to the user (looked up through the localizer; the English text is the key).
class CaptionOutputError : public Error {
public:
    enum class Kind { invalidTime, textDoesNotFit, unfinishedCaptionEdit };

    explicit CaptionOutputError(Kind);

    Kind kind() const { return m_kind; }

    static std::string_view englishMessage(Kind);

private:
    Kind m_kind;
};

template<>
struct EnumRawValues<CaptionOutputError::Kind> {
    using Kind = CaptionOutputError::Kind;
    static constexpr std::string_view typeName = "CaptionOutputError";
    static constexpr RawValueCase<Kind> cases[] = {
        { Kind::invalidTime, "invalidTime" },
        { Kind::textDoesNotFit, "textDoesNotFit" },
        { Kind::unfinishedCaptionEdit, "unfinishedCaptionEdit" },
    };
};

}
