#pragma once

#include "app/state/windows/EditorFileIdentity.h"
#include "platform/fs/Url.h"
#include "platform/uuid/Uuid.h"

#include <optional>

namespace kestrovane {

// How an open editor is recognised as already showing a project.
struct EditorWindowMatching {
    // An open editor matches by the project's identifier, by the standardized source video or project
    // file URL, or by the identity of the project file.
    struct Request {
        Uuid projectID;
        // Links resolved, then standardized.
        Url sourceVideoURL;
        std::optional<Url> fileURL;
        // None when the file's attributes cannot be read.
        std::optional<EditorFileIdentity> fileIdentity;

        bool operator==(const Request&) const = default;
    };
};

}
