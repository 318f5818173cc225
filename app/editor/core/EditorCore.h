#pragma once

#include "app/editor/core/EditorSnapshotUndoKey.h"
#include "app/model/project/Project.h"
#include "platform/signal/PublishedProperty.h"
#include "platform/uuid/Uuid.h"

#include <functional>
#include <optional>
#include <string>

namespace kestrovane {

class MainExecutor;

// What every concern of an editor shares, and all that a component is given of its editor: the project
// being edited and its publishing, undo, the session's identity and the main executor. The editor model
// is the one implementation; a component that needs another component asks through a narrow interface
// of its own, never through this one. Main thread only.
class EditorCore {
public:
    using UndoOperation = std::function<void()>;

    EditorCore(const EditorCore&) = delete;
    EditorCore& operator=(const EditorCore&) = delete;

    // Announced before every change of a published property of the editor or of one of its components.
    Signal<>& objectWillChange() { return m_objectWillChange; }
    const Signal<>& objectWillChange() const { return m_objectWillChange; }

protected:
    // Declared before every published property, since each of them announces through it.
    Signal<> m_objectWillChange;

public:
    PublishedProperty<Project> project;
    // One assignment of the project, so its change observer runs once for the whole change.
    void updateProject(const std::function<void(Project&)>& change);
    // Dates the project's last change now, on the main executor's wall clock.
    void stampUpdatedAt();

    // The session: the queue its saves join, the editor session, and whether it reads the saved
    // preferences and writes changed defaults back.
    const Uuid projectSaveQueueID;
    const Uuid editorSessionID;
    const bool usesSavedPreferences;

    MainExecutor& mainExecutor() const { return *m_mainExecutor; }

    // Undo. A step files its undo and its redo operation under the name; each renews the other when it
    // runs, and neither runs once the editor is gone.
    virtual void registerUndoRedo(const std::string& actionName, UndoOperation undo, UndoOperation redo) = 0;
    // Applies the change inside its group's burst, which files one step for all changes of the group
    // that follow each other closely; while an undo or redo applies a snapshot, only the change.
    virtual void recordSnapshotUndo(EditorSnapshotUndoKey, const std::string& actionName, const std::function<void()>& change) = 0;
    // Files every pending group now, each as a step of its own; the second only when one is pending.
    virtual void flushPendingEditorSnapshotUndos() = 0;
    virtual void flushPendingEditorSnapshotUndosClosingGroup() = 0;

protected:
    // Without an editor session identifier the project's own identifier is used.
    EditorCore(Project, Uuid projectSaveQueueID, std::optional<Uuid> editorSessionID, bool usesSavedPreferences,
        MainExecutor*);
    ~EditorCore() = default;

private:
    MainExecutor* m_mainExecutor;
};

}
