#include "app/storage/drafts/EditDraftRestorePlanner.h"

#include <algorithm>

namespace kestrovane::EditDraftRestorePlanner {

Plan plan(const EditDraftEnvelope& envelope, const Observation& observation)
{
    if (!observation.missingMediaPaths.empty())
        return Unavailable { observation.missingMediaPaths };
    if (!envelope.origin)
        return OpenUntitled { UntitledReason::neverSaved };
    if (!observation.original.isPresent)
        return OpenUntitled { UntitledReason::originalMissing };
    const auto& base = envelope.origin->baseFingerprint;
    const auto& found = observation.original.fingerprint;
    // A package whose version cannot be established is never overwritten by a restored draft.
    if (!base || !found || *base != *found)
        return OpenUntitled { UntitledReason::originalChanged };
    if (observation.originalIsOpen)
        return OpenUntitled { UntitledReason::originalAlreadyOpen };
    return OpenOriginal { envelope.origin->filePath };
}

std::vector<std::string> requiredMediaPaths(const EditDraftEnvelope& envelope)
{
    bool stillStandsIn = envelope.screenshotImageName && envelope.document.project.mediaKind == MediaKind::screenshot
        && envelope.document.editorState.screenshotImageModified;
    std::vector<std::string> paths;
    for (const auto& media : envelope.media) {
        if (!(stillStandsIn && media.role == "sourceImage"))
            paths.push_back(media.path);
    }
    return paths;
}

std::vector<EditDraftEnvelope> promptDrafts(const std::vector<EditDraftEnvelope>& drafts, const std::unordered_set<Uuid>& excludingLiveDrafts)
{
    std::vector<EditDraftEnvelope> offered;
    for (const auto& draft : drafts) {
        if (!excludingLiveDrafts.contains(draft.draftID))
            offered.push_back(draft);
    }
    std::stable_sort(offered.begin(), offered.end(), [](const EditDraftEnvelope& left, const EditDraftEnvelope& right) {
        if (left.writtenAt != right.writtenAt)
            return left.writtenAt > right.writtenAt;
        return left.draftID.string() < right.draftID.string();
    });
    return offered;
}

}
