#pragma once

#include "app/model/presets/StylePresetSelection.h"
#include "app/model/presets/StylePresetSnapshot.h"
#include "app/model/presets/UserStylePreset.h"
#include "app/ui/editor/header/EditorActiveDropdown.h"
#include "app/ui/kit/Utilities/EditorPendingInputCommitKey.h"
#include "platform/fs/Url.h"
#include "platform/geometry/Size.h"
#include "platform/signal/Connection.h"
#include "platform/signal/Signal.h"

#include <QPointer>
#include <QWidget>

#include <functional>

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

class QAbstractButton;

namespace kestrovane {

class AppState;
class CloseConfirmSheet;
class DSTitlebarHeader;
class EditorRatioPresetOverlay;
class EditorCopyLabel;
class EditorStylePresetOverlay;
class EditorHeaderRatioPresetPicker;
class EditorPendingInputCommit;
class EditorViewModel;
class EditorWindowCommandRegistry;
class EditorWindowStore;
class ExportModalPresentation;
class ModernEditorLayout;
class WindowAccessor;
struct Project;
struct InspectorStyleInputs;

// The root view of an editor window: the title-bar header (the title, the leading and trailing rows of
// controls, a separator that goes while the aspect dropdown is open) over the editor's layout, on the
// window colour, with the export overlay over both. It owns the editor's model (the store only refers
// to it) and puts the model's pending-input channel into its widgets' environment. Made, it starts
// nothing and touches no window; once it learns its window it holds that window at the editor's
// minimum size, registers the window's commands and titles it, and registers the model with the store
// when first shown. The commands are registered again whenever what they show changes, and go when
// the view disappears (its window closes, or the view goes first). Of the header's dropdowns at most
// one is open, and the open aspect dropdown's menu lies above everything else in the editor.
class EditorView final : public QWidget {
public:
    EditorView(std::shared_ptr<EditorViewModel>, EditorWindowStore&, AppState&, EditorWindowCommandRegistry&, QWidget* parent = nullptr);
    ~EditorView() override;

    const std::shared_ptr<EditorViewModel>& viewModel() const { return m_viewModel; }
    AppState& appState() const { return m_appState; }
    EditorWindowCommandRegistry& commandRegistry() const { return m_commands; }

    // Titles (EditorViewTitles.cpp). The header's: the saved file's name without its extension, else
    // the project's name, through editorDisplayTitle. The window's: the header's, else the trimmed
    // project name, else the application's display name, else its name, else "Kestrovane".
    std::string editorHeaderTitle() const;
    std::string editorWindowTitle() const;
    // The name trimmed, without the product word alone or as one of its prefixes ("Kestrovane_",
    // "Kestrovane - ", "Kestrovane ", tried in that order).
    static std::string editorDisplayTitle(const std::string& name);
    // 1120 wide; 820 high for a video, 720 for a screenshot.
    Size editorMinimumSize() const;

    // Commands (EditorViewCommands.cpp).
    // Registers the window's commands with the registry, replacing what it had; nothing without a window.
    void registerEditorCommands(QWidget* window);
    // Whether Save is offered: never saved, unsaved changes, typed text, marked caption text or an
    // annotation edit not yet committed.
    bool canTriggerSave() const;
    // A video recording that lives only as a temporary file.
    bool isUnsavedTemporaryRecording() const;
    // A movie that was opened (or recorded) and never saved to a package counts as unsaved work:
    // closing it asks, as an edited project does.
    bool isNeverSavedMovie() const;
    // The window's answer when it is asked to close. False with nothing shown when an edit in progress
    // cannot be committed; true when nothing would be lost; otherwise false with the close
    // confirmation up, which closes the window itself once answered.
    bool requestCloseFromWindow();
    // Commits the edits in progress and ends text editing in the window (either may refuse, which
    // stops it), then opens the export overlay on the next turn.
    void presentExport();
    // A video whose player is not ready yet; a screenshot never.
    bool isEditorExportDisabled() const;

    // Close confirmation (EditorViewClose.cpp): up while set.
    bool showsCloseConfirmation() const { return m_showCloseConfirm; }
    CloseConfirmSheet* closeConfirmSheet() const;

    // Style presets (EditorViewStylePresets.cpp). The preset shown as active stays marked only while the
    // editor's style is exactly what applying it produced. The saved presets are the application's one
    // list, which every editor window shows and changes.
    const std::optional<StylePresetSelection>& activeStyleSelection() const { return m_activeStyleSelection; }
    const std::optional<StylePresetSnapshot>& activeStyleSnapshot() const { return m_activeStyleSnapshot; }
    const std::vector<UserStylePreset>& savedStylePresets() const;
    // For the project shown now, once: the untouched original look marks `original`, any other none.
    void syncActiveStyleSelectionForCurrentProject();
    // Clears the mark once the editor's style differs from the marked preset's.
    void clearActiveStyleIfDrifted();
    // Saves the editor's style as a new preset, "Style n", and marks it.
    void saveCurrentStylePreset();
    void renameSavedStylePreset(const UserStylePreset&, const std::string& name);
    void deleteSavedStylePreset(const UserStylePreset&);
    // The style menu's choices: mark the preset, apply it, close the menu.
    void selectBuiltInStyleFromMenu(CanvasPolishPreset);
    void selectSavedStyleFromMenu(const UserStylePreset&);

    // Header controls (EditorViewHeaderControls.cpp). Space on a header control toggles playback in a
    // video editor and is not taken in a screenshot editor.
    std::function<void()> editorToolbarSpaceAction();
    bool isCopyTransient() const;
    std::string copyButtonHelp() const;
    std::string exportButtonHelp() const;
    // The Copy control's symbol and its colour's role: the copy symbol at rest, a green checkmark for
    // the exact "Copied!", a red cross for any other feedback.
    struct CopySymbol {
        std::string_view name;
        int role;
        bool operator==(const CopySymbol&) const = default;
    };
    CopySymbol copySymbol() const;
    QAbstractButton* saveButton() const { return m_saveButton; }
    QAbstractButton* undoButton() const { return m_undoButton; }
    QAbstractButton* redoButton() const { return m_redoButton; }
    // Only in a screenshot editor.
    QAbstractButton* copyButton() const { return m_copyButton; }
    EditorCopyLabel* copyLabel() const { return m_copyLabel; }
    QAbstractButton* exportButton() const { return m_exportButton; }
    // Shown only while an update is available; it runs the update check the shell installs.
    QAbstractButton* updateBadge() const { return m_updateBadge; }
    void setCheckForUpdates(std::function<void()>);

    // The window the view learned it is in; none before.
    QWidget* resolvedWindow() const { return m_window; }
    double titlebarHeight() const { return m_titlebarHeight; }
    DSTitlebarHeader* header() const { return m_header; }
    QWidget* leadingHeaderRow() const { return m_leadingRow; }
    QWidget* trailingHeaderRow() const { return m_trailingRow; }
    // The body under the header.
    ModernEditorLayout* editorLayout() const { return m_layout; }
    ExportModalPresentation* exportPresentation() const { return m_exportPresentation; }

    // Which header dropdown is open, and each dropdown's binding to it.
    EditorDropdownState& dropdowns() { return m_dropdowns; }
    LiquidBinding<bool> editorDropdownBinding(EditorActiveDropdown dropdown) { return m_dropdowns.binding(dropdown); }
    EditorHeaderRatioPresetPicker* aspectPresetPicker() const { return m_aspectPicker; }
    // Only while the aspect dropdown is open (or fading out).
    EditorRatioPresetOverlay* aspectPresetOverlay() const;
    // The style menu's trigger, which the inspector's style picker installs; without one no style
    // menu shows, whatever the dropdown says.
    void setStylePresetAnchor(QWidget*);
    // The picker's report: on screen (true), or gone from it (false, which ends only its own anchoring).
    void publishStylePresetAnchor(QWidget*, bool shown);
    // Only while the style dropdown is open with its trigger there (or fading out).
    EditorStylePresetOverlay* stylePresetOverlay() const;

    // The view disappears: its window closed, or it goes first. Only the first call does anything.
    void disappear();

protected:
    void showEvent(QShowEvent*) override;
    void paintEvent(QPaintEvent*) override;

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
    void makeHeader();
    void makeHeaderControls();
    QAbstractButton* makeHeaderIconButton(const char* symbol, const std::string& help, const char* identifier, std::function<void()>, QWidget* row);
    void installHeaderShortcuts(QWidget& window);
    void refreshHeaderControls();
    void copyToClipboard();
    void windowResolved(QWidget& window);
    void observeModel();
    void scheduleCommandStateCheck();
    // The titles of the project with that file, which the model may not hold yet.
    static std::string editorHeaderTitle(const Project&, const std::optional<Url>& fileURL);
    static std::string editorWindowTitle(const Project&, const std::optional<Url>& fileURL);
    void refreshTitles(const Project&, const std::optional<Url>& fileURL);
    void setShowCloseConfirm(bool);
    void saveAndClose();
    void closeWithoutAsking();
    InspectorStyleInputs styleInputs();
    void observeStyle();
    void scheduleStyleCheck(bool projectChanged);
    void followDropdowns();
    void followStyleDropdown();
    void refreshStyleMenu();
    // The active preset, the saved presets or the menu's presentation changed: the menu and the picker follow.
    void styleStateChanged();

    std::shared_ptr<EditorViewModel> m_viewModel;
    EditorWindowStore& m_store;
    // Put into the views below as their environment; the view does not keep it alive.
    AppState& m_appState;
    EditorWindowCommandRegistry& m_commands;
    DSTitlebarHeader* m_header = nullptr;
    QWidget* m_leadingRow = nullptr;
    QWidget* m_trailingRow = nullptr;
    ModernEditorLayout* m_layout = nullptr;
    ExportModalPresentation* m_exportPresentation = nullptr;
    WindowAccessor* m_windowAccessor = nullptr;
    QPointer<QWidget> m_window;
    double m_titlebarHeight = 0;
    std::optional<StylePresetSelection> m_activeStyleSelection;
    std::optional<StylePresetSnapshot> m_activeStyleSnapshot;
    std::optional<Uuid> m_activeStyleProjectID;
    bool m_styleCheckScheduled = false;
    bool m_styleSyncScheduled = false;
    EditorDropdownState m_dropdowns;
    EditorHeaderRatioPresetPicker* m_aspectPicker = nullptr;
    QAbstractButton* m_saveButton = nullptr;
    QAbstractButton* m_undoButton = nullptr;
    QAbstractButton* m_redoButton = nullptr;
    QAbstractButton* m_copyButton = nullptr;
    EditorCopyLabel* m_copyLabel = nullptr;
    QAbstractButton* m_exportButton = nullptr;
    QAbstractButton* m_updateBadge = nullptr;
    std::function<void()> m_checkForUpdates;
    QPointer<EditorRatioPresetOverlay> m_aspectOverlay;
    QPointer<QWidget> m_styleAnchor;
    QPointer<EditorStylePresetOverlay> m_styleOverlay;
    bool m_registered = false;
    bool m_disappeared = false;
    std::optional<CommandState> m_registeredCommandState;
    bool m_commandCheckScheduled = false;
    bool m_showCloseConfirm = false;
    // The name the titles were made from.
    std::string m_shownProjectName;
    QPointer<CloseConfirmSheet> m_closeConfirmSheet;
    Signal<> m_styleChanged;
    std::vector<Connection> m_observations;
};

}
