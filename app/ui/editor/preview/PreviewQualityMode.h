#pragma once

#include "platform/json/EnumRawValues.h"

namespace kestrovane {

// How carefully the preview resamples a frame: cheaply while playing, scrubbing or during a live look
// edit, with Lanczos at rest.
enum class PreviewQualityMode { playback, scrubbing, editing, idle };

template<>
struct EnumRawValues<PreviewQualityMode> {
    static constexpr std::string_view typeName = "PreviewQualityMode";
    static constexpr RawValueCase<PreviewQualityMode> cases[] = {
        { PreviewQualityMode::playback, "playback" },
        { PreviewQualityMode::scrubbing, "scrubbing" },
        { PreviewQualityMode::editing, "editing" },
        { PreviewQualityMode::idle, "idle" },
    };
};

}
