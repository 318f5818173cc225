#pragma once

#include "app/ui/editor/EditorCommandActions.h"
#include "platform/signal/PublishedValue.h"

#include <QPointer>
#include <QWidget>

#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace kestrovane {

// The commands of the key editor window, as the main menu shows and runs them. Each editor window
// registers its actions; the registry publishes those of the active one (the key window when it is a
// registered editor) and runs them. Main thread only.
class EditorWindowCommandRegistry {
public:
    // Answers the window that is key now; the application's active window unless a test says otherwise.
    using KeyWindow = std::function<QWidget*()>;

    explicit EditorWindowCommandRegistry(KeyWindow = {});
    EditorWindowCommandRegistry(const EditorWindowCommandRegistry&) = delete;
    EditorWindowCommandRegistry& operator=(const EditorWindowCommandRegistry&) = delete;

    static EditorWindowCommandRegistry& shared();

    // A window registers again whenever its flags change; registering replaces what it had.
    void registerWindow(QWidget& window, EditorCommandActions);
    void unregisterWindow(QWidget& window);

    // Drops the registrations of closed windows, republishes the active window's commands, then calls
    // the refresher (the main menu's editor items follow).
    void refreshActiveWindow();
    // Runs after every refresh; the shell binds the main menu here.
    void setCommandItemsRefresher(std::function<void()>);

    // A focused editable text field that can undo (redo) its own typing goes first; otherwise the
    // active editor's action, nothing without one.
    void undo();
    void redo();

    const Signal<>& objectWillChange() const { return m_objectWillChange; }
    const std::optional<EditorCommandActions>& activeActions() const { return m_activeActions; }
    const PublishedValue<bool>& canSave() const { return m_canSave; }
    const PublishedValue<bool>& canSaveAs() const { return m_canSaveAs; }
    const PublishedValue<bool>& canUndo() const { return m_canUndo; }
    const PublishedValue<bool>& canRedo() const { return m_canRedo; }
    const PublishedValue<std::string>& undoActionName() const { return m_undoActionName; }
    const PublishedValue<std::string>& redoActionName() const { return m_redoActionName; }

private:
    struct Registration {
        QPointer<QWidget> window;
        EditorCommandActions actions;
    };

    void publish(const EditorCommandActions*);

    KeyWindow m_keyWindow;
    std::vector<Registration> m_registrations;
    std::function<void()> m_refresher;
    Signal<> m_objectWillChange;
    std::optional<EditorCommandActions> m_activeActions;
    PublishedValue<bool> m_canSave { m_objectWillChange, false };
    PublishedValue<bool> m_canSaveAs { m_objectWillChange, false };
    PublishedValue<bool> m_canUndo { m_objectWillChange, false };
    PublishedValue<bool> m_canRedo { m_objectWillChange, false };
    PublishedValue<std::string> m_undoActionName { m_objectWillChange };
    PublishedValue<std::string> m_redoActionName { m_objectWillChange };
};

}
