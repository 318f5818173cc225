#include "app/shell/UnavailableEditorWindows.h"

#include "platform/log/Log.h"

namespace kestrovane {

namespace {

std::optional<Uuid> refuse()
{
    static const Log log("EditorPresentation");
    log.notice("No editor window opened: this build has no editor window");
    return std::nullopt;
}

}

std::optional<Uuid> UnavailableEditorWindows::sessionID(const Url&) const
{
    return std::nullopt;
}

std::optional<Uuid> UnavailableEditorWindows::open(const ProjectDocument&, const Url&, AppState&)
{
    return refuse();
}

std::optional<Uuid> UnavailableEditorWindows::show(const ProjectDocument&, const std::optional<Url>&, const EditDraftEnvelope&,
    EditDraftRestoredNotice, AppState&)
{
    return refuse();
}

}
