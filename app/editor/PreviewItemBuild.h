#pragma once

#include "app/editor/PreviewStructureSignature.h"
#include "app/model/project/Project.h"

#include <functional>
#include <memory>
#include <optional>
#include <stop_token>

namespace kestrovane {

struct EditorSourceMediaProbe;

// One preview item for the playback backend to build from a project's clips and swap into the editor's
// player.
struct PreviewItemBuild {
    // The project as it was when the rebuild was asked for.
    Project project;
    // Whether the playhead and running playback carry over to the new item.
    bool preservePlayback = false;
    // The source media as the caller already probed it, so it is not probed again; null to probe.
    std::shared_ptr<const EditorSourceMediaProbe> sourceMedia;
    // Asked to stop when a newer rebuild replaces this one or the editor closes; a build stopped
    // before it installs its item drops it.
    std::stop_token stopToken;
    // Called once on the main thread when the build has ended: with the structure of the item now in
    // the player, or none when nothing was installed (the build failed or was dropped).
    std::function<void(std::optional<PreviewStructureSignature> installed)> completion;
};

}
