#pragma once

#include "platform/fs/Url.h"

#include <vector>

namespace kestrovane {

struct Project;

// What of a project shapes the preview composition: the source file and each clip's source range and
// speed, in order. Clip ids, timeline positions, available ranges and the look are left out, so
// changing them never rebuilds the preview item.
struct PreviewStructureSignature {
    struct ClipStructure {
        double sourceStart = 0;
        double sourceEnd = 0;
        double speedMultiplier = 1;
        bool operator==(const ClipStructure&) const = default;
    };

    Url sourceVideoURL;
    std::vector<ClipStructure> clips;

    explicit PreviewStructureSignature(const Project&);

    bool operator==(const PreviewStructureSignature&) const = default;
};

}
