#pragma once

#include "platform/json/EnumRawValues.h"

#include <string_view>

namespace kestrovane {

// Why a caption generation was stopped. The raw values are what automation reports about a cancelled
// job, so they never change.
enum class TranscriptGenerationCancellation { user, sourceChanged, editorClosed };

template<>
struct EnumRawValues<TranscriptGenerationCancellation> {
    static constexpr std::string_view typeName = "TranscriptGenerationCancellation";
    static constexpr RawValueCase<TranscriptGenerationCancellation> cases[] = {
        { TranscriptGenerationCancellation::user, "user" },
        { TranscriptGenerationCancellation::sourceChanged, "sourceChanged" },
        { TranscriptGenerationCancellation::editorClosed, "editorClosed" },
    };
};

}
