#pragma once

#include "platform/json/EnumRawValues.h"

#include <string_view>

namespace kestrovane {

enum class MediaKind { video, screenshot };

template<>
struct EnumRawValues<MediaKind> {
    static constexpr std::string_view typeName = "MediaKind";
    static constexpr RawValueCase<MediaKind> cases[] = {
        { MediaKind::video, "video" },
        { MediaKind::screenshot, "screenshot" },
    };
};

// What text recognition last found for a project's image; held at run time only, never stored.
enum class TextRecognitionAvailabilityHint { unknown, hasText, noText, unavailable };

}
