#include "app/editor/EditorViewModel.h"

#include "app/editor/EditorWindowStore.h"
#include "app/model/project/ProjectBundleError.h"

#include <algorithm>

namespace kestrovane {

// Without a window store there is no window whose session could hold the protection, as when the
// session has no window.
bool EditorViewModel::protectCustomBackground(const Url& url)
{
    if (!m_services.windowStore || m_services.windowStore->protectAdditionalInputURLs(editorSessionID, { url }))
        return true;
    if (m_services.presentError)
        m_services.presentError(ProjectBundleError::destinationInUse().errorDescription());
    return false;
}

// The picture is decoded here, once per selection, so that the preview's redraws never read the file.
void EditorViewModel::writeCustomBackgroundSelection(const std::optional<Url>& url)
{
    updateProject([&](Project& changed) { changed.look.canvasCustomBackgroundURL = url; });
    cachedCustomBackgroundImage = customBackgroundImage(project->look);
}

void EditorViewModel::setCanvasCustomBackgroundURL(const std::optional<Url>& url)
{
    if (url == project->look.canvasCustomBackgroundURL)
        return;
    if (url && !protectCustomBackground(*url))
        return;
    recordLookChange(EditorSnapshotUndoKey::style, "Background", [&] { writeCustomBackgroundSelection(url); });
}

void EditorViewModel::addCustomBackground(const Url& url)
{
    if (!protectCustomBackground(url))
        return;
    recordLookChange(EditorSnapshotUndoKey::style, "Background", [&] {
        const auto& listed = project->look.canvasCustomBackgroundURLs;
        if (std::find(listed.begin(), listed.end(), url) == listed.end())
            updateProject([&](Project& changed) { changed.look.canvasCustomBackgroundURLs.push_back(url); });
        writeCustomBackgroundSelection(url);
    });
}

// Choosing the selected picture again is a no-op, as setting the selection to itself is.
void EditorViewModel::selectCustomBackground(const Url& url)
{
    setCanvasCustomBackgroundURL(url);
}

// The picture that takes over the selection is shown from now on, so it is protected like any chosen
// picture; when it cannot be, nothing stays selected rather than a file another writer may replace.
void EditorViewModel::removeCustomBackground(const Url& url)
{
    const bool wasSelected = project->look.canvasCustomBackgroundURL == url;
    std::vector<Url> remaining = project->look.canvasCustomBackgroundURLs;
    std::erase(remaining, url);
    std::optional<Url> successor;
    if (wasSelected && !remaining.empty() && protectCustomBackground(remaining.back()))
        successor = remaining.back();
    recordLookChange(EditorSnapshotUndoKey::style, "Background", [&] {
        updateProject([&](Project& changed) { changed.look.canvasCustomBackgroundURLs = remaining; });
        if (wasSelected)
            writeCustomBackgroundSelection(successor);
    });
}

}
