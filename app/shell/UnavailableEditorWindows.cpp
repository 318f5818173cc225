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

void UnavailableEditorWindows::deduplicateTrackedWindows() { }

bool UnavailableEditorWindows::prepareRetiredEditorsForReopen(const EditorWindowMatching::Request&)
{
    return true;
}

std::optional<EditorWindowStoring::OpenEditor> UnavailableEditorWindows::existingController(const EditorWindowMatching::Request&)
{
    return std::nullopt;
}

std::optional<Uuid> UnavailableEditorWindows::openEditor(const ProjectDocument&, const Url&, const EditorWindowMatching::Request&, AppState&)
{
    return refuse();
}

EditorWindowStoring::ShowOutcome UnavailableEditorWindows::show(const Project&, AppState&)
{
    refuse();
    return ShowOutcome::noWindow;
}

bool UnavailableEditorWindows::isSourceVideoURLInUse(const Url&) const
{
    return false;
}

std::optional<Uuid> UnavailableEditorWindows::sessionIDForSourceVideoURL(const Url&) const
{
    return std::nullopt;
}

bool UnavailableEditorWindows::hasVisibleEditorWindow() const
{
    return false;
}

bool UnavailableEditorWindows::requestApplicationTerminationReview()
{
    return true;
}

bool UnavailableEditorWindows::hasSession(const Uuid&) const
{
    return false;
}

std::shared_ptr<EditorViewModel> UnavailableEditorWindows::editorViewModel(const Uuid&) const
{
    return nullptr;
}

std::optional<Url> UnavailableEditorWindows::automationOpenedFileURL(const Uuid&) const
{
    return std::nullopt;
}

std::vector<Uuid> UnavailableEditorWindows::registeredSessionIDs() const
{
    return {};
}

bool UnavailableEditorWindows::closeEditor(const Uuid&)
{
    return false;
}

bool UnavailableEditorWindows::holdsEditor(const Url&, const Uuid&) const
{
    return false;
}

std::shared_ptr<EditorViewModel> UnavailableEditorWindows::editorViewModel(const Url&) const
{
    return nullptr;
}

std::shared_ptr<EditorViewModel> UnavailableEditorWindows::frontmostEditorViewModel() const
{
    return nullptr;
}

std::shared_ptr<EditorViewModel> UnavailableEditorWindows::exportJobViewModel(const Uuid&) const
{
    return nullptr;
}

void UnavailableEditorWindows::releaseRetiredEditorAfterTerminalStatus(const Uuid&, std::uint64_t) { }

std::optional<Uuid> UnavailableEditorWindows::show(const ProjectDocument&, const std::optional<Url>&, const EditDraftEnvelope&,
    EditDraftRestoredNotice, AppState&)
{
    return refuse();
}

}
