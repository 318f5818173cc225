#pragma once

#include "platform/uuid/Uuid.h"

#include <optional>
#include <unordered_set>

namespace kestrovane {

// The single and the chip selection of video annotations, as an undo step puts them back.
struct VideoAnnotationSelection {
    std::optional<Uuid> annotationID;
    std::unordered_set<Uuid> chipMemberIDs;

    bool operator==(const VideoAnnotationSelection&) const = default;
};

}
