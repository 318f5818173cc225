#pragma once

#include "app/editor/EditorPreviewCompositionBuilder.h"
#include "app/editor/media/EditorSourceMediaProbe.h"
#include "app/editor/PreviewStructureSignature.h"
#include "platform/media/AudioProcessingHook.h"
#include "platform/media/MediaTime.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace kestrovane {

class MainExecutor;
class PreviewPlayerItem;
class WorkerPool;

// A preview player item made from a project, with what its installer needs.
struct MadePreviewItem {
    std::shared_ptr<PreviewPlayerItem> item;
    std::optional<MediaTime> loopDuration;
    bool hasAudio = false;
    // The source's real length, when it has a usable one.
    std::optional<double> actualDuration;
    // Of the project with its clips reconciled to that length.
    PreviewStructureSignature structureSignature;
};

// What making a preview item runs on.
struct PreviewItemServices {
    // Where the result is delivered; the caller's thread.
    MainExecutor* mainExecutor = nullptr;
    // Where the source is read and the composition built; the shared pool when none.
    WorkerPool* workers = nullptr;
    // The de-hiss hooks for the item's audio tracks at a mix; none leaves the sound as decoded.
    std::function<std::optional<AudioMix>(const std::vector<std::int32_t>& audioTrackIDs, float mix)> makeAudioMix;
    // Where to read and build instead of the pool, when set.
    std::function<void(std::function<void()>)> runInBackground;
};

}
