#pragma once

#include "app/storage/drafts/EditDraftEnvelope.h"
#include "app/storage/tests/TemporaryPreferences.h"
#include "platform/fs/Url.h"

#include <chrono>
#include <string>
#include <vector>

namespace kestrovane::test {

inline Iso8601::Instant instantAt(std::int64_t seconds, std::int64_t microseconds = 0)
{
    return Iso8601::Instant(std::chrono::seconds(seconds) + std::chrono::microseconds(microseconds));
}

// A draft of a small video project; each path becomes a media entry marked as a temporary recording.
inline EditDraftEnvelope sampleEnvelope(Uuid draftID = Uuid::random(), std::vector<std::string> temporaryPaths = {})
{
    TemporaryPreferences preferences;
    Project project(Url::fileUrl("/recordings/source.mov"), 12.0, *preferences.defaults);
    project.name = "Demo";
    project.createdAt = instantAt(1'741'064'767, 250'000);
    project.updatedAt = project.createdAt;
    EditDraftEnvelope envelope {
        1,
        draftID,
        Uuid::random(),
        instantAt(1'741'064'767, 900'000),
        "1.2",
        "34",
        ProjectDocument::forSaving(std::move(project), EditorStateSnapshot {}),
        std::nullopt,
        { { "sourceVideo", "/recordings/source.mov", false } },
        std::nullopt,
    };
    for (auto& path : temporaryPaths)
        envelope.media.push_back({ "sourceVideo", std::move(path), true });
    return envelope;
}

}
