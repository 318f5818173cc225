#include "app/editor/core/EditorCore.h"

#include "platform/exec/Clock.h"
#include "platform/exec/MainExecutor.h"

namespace kestrovane {

EditorCore::EditorCore(Project initialProject, Uuid saveQueueID, std::optional<Uuid> sessionID, bool useSavedPreferences,
    MainExecutor* mainExecutor)
    : project(m_objectWillChange, std::move(initialProject))
    , projectSaveQueueID(saveQueueID)
    , editorSessionID(sessionID.value_or(project->id))
    , usesSavedPreferences(useSavedPreferences)
    , m_mainExecutor(mainExecutor)
{
}

void EditorCore::updateProject(const std::function<void(Project&)>& change)
{
    Project changed = *project;
    change(changed);
    project.set(std::move(changed));
}

void EditorCore::stampUpdatedAt()
{
    updateProject([this](Project& changed) { changed.updatedAt = m_mainExecutor->clock().wallNow(); });
}

}
