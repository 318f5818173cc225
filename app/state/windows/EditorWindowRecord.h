#pragma once

#include "app/state/windows/EditorFileIdentity.h"
#include "platform/fs/Url.h"
#include "platform/uuid/Uuid.h"

#include <optional>

namespace kestrovane {

// One tracked editor as the matching rules see it: a live window or a retired editor whose export
// still runs. URLs are canonical: links resolved, then standardized.
struct EditorWindowRecord {
    Uuid sessionID;
    // The package the editor saves to; none for a project never saved.
    std::optional<Url> fileURL;
    // The package's identity when the window opened.
    std::optional<EditorFileIdentity> fileIdentity;
    // The temporary recording the editor holds as its unsaved source.
    std::optional<Url> temporarySourceLeaseURL;
    bool isRetired = false;

    bool operator==(const EditorWindowRecord&) const = default;
};

}
