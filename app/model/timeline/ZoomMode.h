#pragma once

#include "platform/json/EnumRawValues.h"

namespace kestrovane {

// How the camera of a zoom span is chosen: following its generated camera data, or holding its manual centre.
enum class ZoomMode {
    automatic,
    manual,
};

template<>
struct EnumRawValues<ZoomMode> {
    static constexpr std::string_view typeName = "ZoomMode";
    static constexpr RawValueCase<ZoomMode> cases[] = {
        { ZoomMode::automatic, "auto" },
        { ZoomMode::manual, "manual" },
    };
};

// Where a span's camera data came from. Generated data may be replaced by the planner; authored data is
// only ever trimmed and rescaled.
enum class CameraPlanSource {
    generated,
    authored,
};

template<>
struct EnumRawValues<CameraPlanSource> {
    static constexpr std::string_view typeName = "CameraPlanSource";
    static constexpr RawValueCase<CameraPlanSource> cases[] = {
        { CameraPlanSource::generated, "generated" },
        { CameraPlanSource::authored, "authored" },
    };
};

}
