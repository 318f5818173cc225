#pragma once

#include "platform/fs/Url.h"

#include <optional>

namespace kestrovane {

// Which source video an editor window shows, and the temporary recording whose protection it holds
// while that recording belongs to no package yet. Both URLs are canonical: links resolved, then
// standardized.
struct EditorSourceOwnershipState {
    Url sourceVideoURL;
    // The same URL as the source while the lease is held; none for another source and after the
    // lease was given up.
    std::optional<Url> temporarySourceLeaseURL;

    // Gives the lease record up when it is for the URL (compared canonically), once: answers the
    // canonical URL whose lease was cleared, none when nothing was. The source URL never changes.
    std::optional<Url> clearTemporarySourceLease(const Url& matching);

    bool operator==(const EditorSourceOwnershipState&) const = default;
};

}
