#include "app/editor/look/EditorLook.h"

#include "app/editor/core/EditorCore.h"

#include <algorithm>

namespace kestrovane {

// The picture is decoded here, once per selection, so that the preview's redraws never read the file.
void EditorLook::writeCustomBackgroundSelection(const std::optional<Url>& url)
{
    m_core.updateProject([&](Project& changed) { changed.look.canvasCustomBackgroundURL = url; });
    m_cachedCustomBackgroundImage = customBackgroundImage(m_core.project->look);
}

void EditorLook::setCanvasCustomBackgroundURL(const std::optional<Url>& url)
{
    if (url == m_core.project->look.canvasCustomBackgroundURL)
        return;
    if (url && !m_host.protectAdditionalInput(*url))
        return;
    recordLookChange(EditorSnapshotUndoKey::style, "Background", [&] { writeCustomBackgroundSelection(url); });
}

void EditorLook::addCustomBackground(const Url& url)
{
    if (!m_host.protectAdditionalInput(url))
        return;
    recordLookChange(EditorSnapshotUndoKey::style, "Background", [&] {
        const auto& listed = m_core.project->look.canvasCustomBackgroundURLs;
        if (std::find(listed.begin(), listed.end(), url) == listed.end())
            m_core.updateProject([&](Project& changed) { changed.look.canvasCustomBackgroundURLs.push_back(url); });
        writeCustomBackgroundSelection(url);
    });
}

// Choosing the selected picture again is a no-op, as setting the selection to itself is.
void EditorLook::selectCustomBackground(const Url& url)
{
    setCanvasCustomBackgroundURL(url);
}

// The picture that takes over the selection is shown from now on, so it is protected like any chosen
// picture; when it cannot be, nothing stays selected rather than a file another writer may replace.
void EditorLook::removeCustomBackground(const Url& url)
{
    const bool wasSelected = m_core.project->look.canvasCustomBackgroundURL == url;
    std::vector<Url> remaining = m_core.project->look.canvasCustomBackgroundURLs;
    std::erase(remaining, url);
    std::optional<Url> successor;
    if (wasSelected && !remaining.empty() && m_host.protectAdditionalInput(remaining.back()))
        successor = remaining.back();
    recordLookChange(EditorSnapshotUndoKey::style, "Background", [&] {
        m_core.updateProject([&](Project& changed) { changed.look.canvasCustomBackgroundURLs = remaining; });
        if (wasSelected)
            writeCustomBackgroundSelection(successor);
    });
}

}
