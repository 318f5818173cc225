#pragma once

#include "platform/error/Error.h"
#include "platform/json/EnumRawValues.h"
#include "platform/uuid/Uuid.h"

#include <optional>
#include <string_view>

namespace kestrovane {

// Why captions could not be placed on the edited timeline. It has no wording for people: each caller
// reports a mapping failure in its own terms.
class CaptionTimelineMappingError : public Error {
public:
    enum class Kind { invalidClip, duplicateClip, invalidSegment, duplicateSegment, invalidAudioMap, invalidMappedTime };

    // The clip of invalidClip and duplicateClip, the caption of invalidSegment and duplicateSegment.
    CaptionTimelineMappingError(Kind, std::optional<Uuid> id = std::nullopt);

    Kind kind() const { return m_kind; }
    const std::optional<Uuid>& id() const { return m_id; }

    bool operator==(const CaptionTimelineMappingError& other) const { return m_kind == other.m_kind && m_id == other.m_id; }

private:
    Kind m_kind;
    std::optional<Uuid> m_id;
};

template<>
struct EnumRawValues<CaptionTimelineMappingError::Kind> {
    using Kind = CaptionTimelineMappingError::Kind;
    static constexpr std::string_view typeName = "CaptionTimelineMappingError";
    static constexpr RawValueCase<Kind> cases[] = {
        { Kind::invalidClip, "invalidClip" },
        { Kind::duplicateClip, "duplicateClip" },
        { Kind::invalidSegment, "invalidSegment" },
        { Kind::duplicateSegment, "duplicateSegment" },
        { Kind::invalidAudioMap, "invalidAudioMap" },
        { Kind::invalidMappedTime, "invalidMappedTime" },
    };
};

}
