#include "app/ui/editor/EditorView.h"

#include "app/editor/EditorViewModel.h"
#include "platform/text/TextTrimming.h"

#include <QGuiApplication>

#include <array>
#include <string_view>

namespace kestrovane {

std::string EditorView::editorDisplayTitle(const std::string& name)
{
    const std::string_view trimmed = trimmedWhitespaceAndNewlines(name);
    if (trimmed == "Kestrovane")
        return {};
    // The longer "Kestrovane - " goes before "Kestrovane ", which would leave its hyphen.
    static constexpr std::array<std::string_view, 3> prefixes { "Kestrovane_", "Kestrovane - ", "Kestrovane " };
    for (const auto prefix : prefixes) {
        if (trimmed.starts_with(prefix))
            return std::string(trimmedWhitespaceAndNewlines(trimmed.substr(prefix.size())));
    }
    return std::string(trimmed);
}

std::string EditorView::editorHeaderTitle() const
{
    return editorHeaderTitle(*m_viewModel->project, *m_viewModel->projectFileURL);
}

std::string EditorView::editorWindowTitle() const
{
    return editorWindowTitle(*m_viewModel->project, *m_viewModel->projectFileURL);
}

std::string EditorView::editorHeaderTitle(const Project& project, const std::optional<Url>& fileURL)
{
    return editorDisplayTitle(fileURL ? fileURL->lastPathComponentDeletingExtension() : project.name);
}

std::string EditorView::editorWindowTitle(const Project& project, const std::optional<Url>& fileURL)
{
    if (auto header = editorHeaderTitle(project, fileURL); !header.empty())
        return header;
    if (auto name = std::string(trimmedWhitespaceAndNewlines(project.name)); !name.empty())
        return name;
    // The toolkit cannot tell a display name set empty from one never set; both fall to the name.
    if (auto displayName = QGuiApplication::applicationDisplayName(); !displayName.isEmpty())
        return displayName.toStdString();
    if (auto name = QCoreApplication::applicationName(); !name.isEmpty())
        return name.toStdString();
    return "Kestrovane";
}

Size EditorView::editorMinimumSize() const
{
    return { 1120, m_viewModel->project->mediaKind == MediaKind::video ? 820.0 : 720.0 };
}

}
