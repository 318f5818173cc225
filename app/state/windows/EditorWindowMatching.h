#pragma once

#include "app/state/windows/EditorFileIdentity.h"
#include "app/state/windows/EditorWindowRecord.h"
#include "platform/fs/Url.h"
#include "platform/uuid/Uuid.h"

#include <optional>
#include <vector>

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

    // The sessions of the matching records, split by whether the record is retired, in record order.
    struct Matches {
        std::vector<Uuid> live;
        std::vector<Uuid> retired;

        bool operator==(const Matches&) const = default;
    };

    // A saved package matches by its URL, else by its identity, and by nothing else. A project never
    // saved matches no editor of a package, else an editor under its own identifier as session, else
    // one that holds its source as unsaved temporary recording.
    static bool isMatch(const EditorWindowRecord&, const Request&);
    static Matches matches(const Request&, const std::vector<EditorWindowRecord>&);
};

}
