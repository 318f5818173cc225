#pragma once

#include "app/model/presets/StylePresetSelection.h"
#include "app/ui/editor/EditorActiveDropdown.h"
#include "app/ui/kit/Utilities/EditorPendingInputCommitKey.h"
#include "platform/signal/Connection.h"

#include <QPointer>
#include <QWidget>

#include <memory>
#include <optional>
#include <string>
#include <vector>

class QLabel;

namespace kestrovane {

class AppState;
class EditorAspectPresetOverlay;
class EditorHeaderAspectPresetPicker;
class EditorPendingInputCommit;
class EditorViewModel;
class EditorWindowCommandRegistry;
class EditorWindowStore;
class ModernEditorLayout;
struct InspectorStyleInputs;

// The root view of an editor window. It owns the editor's model (the store only refers to it), puts
// the model's pending-input channel into its widgets' environment, and once shown registers the model
// with the store under the model's session and its window's commands with the command registry; it
// registers them again whenever what they show changes, and unregisters when it goes away. It never
// resizes its window. Its header holds the aspect button; of the header's dropdowns at most one is
// open, and the open aspect dropdown's menu lies above everything else in the editor.
class EditorView final : public QWidget {
public:
    EditorView(std::shared_ptr<EditorViewModel>, EditorWindowStore&, AppState&, EditorWindowCommandRegistry&, QWidget* parent = nullptr);
    ~EditorView() override;

    const std::shared_ptr<EditorViewModel>& viewModel() const { return m_viewModel; }
    AppState& appState() const { return m_appState; }
    EditorWindowCommandRegistry& commandRegistry() const { return m_commands; }

    // Registers the window's commands with the registry; nothing without a window.
    void registerEditorCommands(QWidget* window);
    // Whether Save is offered: never saved, unsaved changes, or typed text or an annotation edit not
    // yet committed.
    bool canTriggerSave() const;
    // A video recording that lives only as a temporary file.
    bool isUnsavedTemporaryRecording() const;
    // The window's answer when it is asked to close. False with nothing shown when an edit in progress
    // cannot be committed; true when nothing would be lost; otherwise false, and the close
    // confirmation comes up on the next turn and closes the window itself once answered.
    bool requestCloseFromWindow();
    // The close confirmation is up or about to come up.
    bool showsCloseConfirmation() const { return m_showsCloseConfirm; }
    // The body under the header.
    ModernEditorLayout* editorLayout() const { return m_layout; }

    // Which header dropdown is open, and each dropdown's binding to it.
    EditorDropdownState& dropdowns() { return m_dropdowns; }
    LiquidBinding<bool> editorDropdownBinding(EditorActiveDropdown dropdown) { return m_dropdowns.binding(dropdown); }
    EditorHeaderAspectPresetPicker* aspectPresetPicker() const { return m_aspectPicker; }
    // Only while the aspect dropdown is open (or fading out).
    EditorAspectPresetOverlay* aspectPresetOverlay() const { return m_aspectOverlay; }

protected:
    void showEvent(QShowEvent*) override;

private:
    // What the window's command items show.
    struct CommandState {
        bool canSave = false;
        bool canUndo = false;
        bool canRedo = false;
        std::string undoActionName;
        std::string redoActionName;
        bool operator==(const CommandState&) const = default;
    };
    CommandState commandState() const;
    void observeCommandState();
    void scheduleCommandStateCheck();
    void presentCloseConfirmation();
    void saveAndClose();
    void closeWithoutAsking();
    InspectorStyleInputs styleInputs();
    void followDropdowns();

    std::shared_ptr<EditorViewModel> m_viewModel;
    EditorWindowStore& m_store;
    // Put into the views below as their environment; the view does not keep it alive.
    AppState& m_appState;
    EditorWindowCommandRegistry& m_commands;
    QLabel* m_title = nullptr;
    ModernEditorLayout* m_layout = nullptr;
    std::optional<StylePresetSelection> m_activeStyleSelection;
    EditorDropdownState m_dropdowns;
    EditorHeaderAspectPresetPicker* m_aspectPicker = nullptr;
    QPointer<EditorAspectPresetOverlay> m_aspectOverlay;
    bool m_registered = false;
    QPointer<QWidget> m_commandWindow;
    std::optional<CommandState> m_registeredCommandState;
    bool m_commandCheckScheduled = false;
    bool m_showsCloseConfirm = false;
    std::vector<Connection> m_observations;
};

}
