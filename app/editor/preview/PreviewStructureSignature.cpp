#include "app/editor/preview/PreviewStructureSignature.h"

#include "app/model/project/Project.h"

namespace kestrovane {

PreviewStructureSignature::PreviewStructureSignature(const Project& project)
    : sourceVideoURL(project.sourceVideoURL)
{
    clips.reserve(project.clips.size());
    for (const auto& clip : project.clips)
        clips.push_back({ clip.sourceStart, clip.sourceEnd, clip.speedMultiplier });
}

}
