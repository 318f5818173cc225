#pragma once

#include "app/storage/drafts/EditDraftRestoredNotice.h"
#include "platform/fs/Url.h"
#include "platform/uuid/Uuid.h"

#include <optional>

namespace kestrovane {

class AppState;
struct EditDraftEnvelope;
struct ProjectDocument;

// What the application state asks of the store of editor windows.
class EditorWindowStoring {
public:
    virtual ~EditorWindowStoring() = default;

    // The session of an open editor whose project file, links resolved and standardized, is this one.
    virtual std::optional<Uuid> sessionID(const Url& forProjectFileURL) const = 0;

    // Brings forward the editor that already shows this package, or opens a new one on the document
    // read from it. Answers the editor's session, none when no editor opened.
    virtual std::optional<Uuid> open(const ProjectDocument&, const Url& fileURL, AppState&) = 0;

    // Opens an editor on a restored draft (no file URL for an untitled copy), preferring the draft's
    // session identifier; the editor shows the notice, adopts the draft and counts as unsaved.
    // Answers the editor's session, none when no editor opened.
    virtual std::optional<Uuid> show(const ProjectDocument& restoring, const std::optional<Url>& fileURL,
        const EditDraftEnvelope& draft, EditDraftRestoredNotice, AppState&) = 0;
};

}
