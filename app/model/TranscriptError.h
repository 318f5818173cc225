#pragma once

#include "platform/error/Error.h"

#include <string_view>

namespace kestrovane {

// The failure of the transcript model. The cases carry no wording of their own: the views that show a
// transcript failure supply it; the message here is for logs.
class TranscriptError : public Error {
public:
    enum class Kind {
        invalidTimeRange,
        invalidAudioMapping,
        invalidSource,
        invalidRecognition,
        unsupportedSchemaVersion,
        unknownSegment,
        incompatibleSource,
        manualEditsRequireReview,
        noPendingRecognition,
        staleGeneration,
    };

    explicit TranscriptError(Kind);

    Kind kind() const { return m_kind; }
    static std::string_view kindName(Kind);

private:
    Kind m_kind;
};

}
