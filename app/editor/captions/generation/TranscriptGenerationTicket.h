#pragma once

#include "app/model/captions/TranscriptDocument.h"
#include "app/model/captions/TranscriptSource.h"
#include "app/model/captions/TranscriptTimeRange.h"
#include "platform/fs/Url.h"
#include "platform/uuid/Uuid.h"

#include <optional>
#include <vector>

namespace kestrovane {

// What one caption generation was started for, frozen at its start. The generation runs while the user
// keeps editing; its result may enter the project only while the ticket still fits the project.
struct TranscriptGenerationTicket {
    Uuid id;
    TranscriptSource source;
    // The project's source video when the generation started.
    Url sourceURL;
    // The source time ranges the project's clips kept when the generation started.
    std::vector<TranscriptTimeRange> keptSourceRanges;
    // The project's transcript when the generation started; none when it had none.
    std::optional<TranscriptDocument> baseline;
    // Whether the result may replace a transcript recognised from other audio tracks of the same media.
    bool allowsAudioTrackReplacement = false;

    // Whether the result may still be installed on, or staged next to, the transcript `onto`: always
    // while it is the baseline; after a change only as a replacement the ticket allows, onto a
    // transcript that has no replacement waiting already.
    bool canStage(const std::optional<TranscriptDocument>& onto) const;

    bool operator==(const TranscriptGenerationTicket&) const = default;
};

}
