#include "app/model/captions/CaptionTimelineMappingError.h"

#include <string>

namespace kestrovane {

CaptionTimelineMappingError::CaptionTimelineMappingError(Kind kind, std::optional<Uuid> id)
    : Error("captionMapping." + std::string(rawValue(kind)),
        "The captions could not be placed on the timeline: " + std::string(rawValue(kind)) + (id ? " (" + id->string() + ")." : "."))
    , m_kind(kind)
    , m_id(id)
{
}

}
