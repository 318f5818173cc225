#pragma once

#include "app/state/EditorWindowStoring.h"

namespace kestrovane {

// The editor windows of a build that has no editor window yet: no project is open in one, and every
// request to open one answers that none opened, with a line in the log saying why.
class UnavailableEditorWindows final : public EditorWindowStoring {
public:
    std::optional<Uuid> sessionID(const Url& forProjectFileURL) const override;
    std::optional<Uuid> open(const ProjectDocument&, const Url& fileURL, AppState&) override;
    std::optional<Uuid> show(const ProjectDocument& restoring, const std::optional<Url>& fileURL, const EditDraftEnvelope& draft,
        EditDraftRestoredNotice, AppState&) override;
};

}
