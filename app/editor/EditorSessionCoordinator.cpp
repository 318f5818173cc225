#include "app/editor/EditorSessionCoordinator.h"

#include "app/editor/EditorTaskStore.h"
#include "app/editor/EditorViewModel.h"
#include "platform/playback/PreviewPlayer.h"

namespace kestrovane {

EditorSessionCoordinator::EditorSessionCoordinator(Bootstraps bootstraps)
    : m_bootstraps(std::move(bootstraps))
{
}

void EditorSessionCoordinator::attach(std::weak_ptr<EditorViewModel> editor, double startTime)
{
    m_editor = std::move(editor);
    m_startTime = startTime;
}

void EditorSessionCoordinator::bootstrapScreenshot()
{
    auto editor = m_editor.lock();
    if (editor && m_bootstraps.screenshot)
        m_bootstraps.screenshot(*editor);
}

void EditorSessionCoordinator::bootstrapInitialVideoPreview(const Project& project)
{
    auto editor = m_editor.lock();
    if (editor && m_bootstraps.initialVideoPreview)
        m_bootstraps.initialVideoPreview(*editor, project);
}

void EditorSessionCoordinator::tearDown(PreviewPlayer* player, EditorTaskStore& taskStore)
{
    if (player) {
        player->pause();
        player->removeAllItems();
    }
    taskStore.cancelAll();
    m_editor.reset();
}

}
