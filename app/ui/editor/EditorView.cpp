#include "app/ui/editor/EditorView.h"

#include "app/editor/EditorPendingInputCommit.h"
#include "app/editor/EditorViewModel.h"
#include "app/editor/EditorWindowStore.h"
#include "app/editor/look/EditorLook.h"
#include "app/recovery/TemporaryRecordingStore.h"
#include "app/state/AppState.h"
#include "app/state/alerts/AppAlertPresenter.h"
#include "app/ui/editor/EditorAspectPresetOverlay.h"
#include "app/ui/editor/EditorHeaderAspectPresetPicker.h"
#include "app/ui/editor/EditorWindowCommandRegistry.h"
#include "app/ui/editor/ModernEditorLayout.h"
#include "platform/text/Localizer.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QTimer>
#include <QVBoxLayout>

namespace kestrovane {

EditorView::EditorView(std::shared_ptr<EditorViewModel> viewModel, EditorWindowStore& store, AppState& appState,
    EditorWindowCommandRegistry& commands, QWidget* parent)
    : QWidget(parent)
    , m_viewModel(std::move(viewModel))
    , m_store(store)
    , m_appState(appState)
    , m_commands(commands)
{
    setObjectName("editorView");
    ViewEnvironment::set(*this, editorPendingInputCommit, m_viewModel->pendingInputCommit().get());
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    m_title = new QLabel(QString::fromStdString(m_viewModel->project->name), this);
    m_title->setObjectName("editorProjectName");
    m_title->setTextFormat(Qt::PlainText);
    m_title->setAlignment(Qt::AlignCenter);
    QFont font = m_title->font();
    font.setPointSizeF(font.pointSizeF() * 1.4);
    font.setWeight(QFont::DemiBold);
    m_title->setFont(font);
    // The label's text never widens the window.
    m_title->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    // The header strip above the body.
    auto* header = new QWidget(this);
    header->setObjectName("editorHeader");
    auto* headerLayout = new QHBoxLayout(header);
    headerLayout->setContentsMargins(24, 12, 24, 0);
    headerLayout->addWidget(m_title, 1);
    // The trailing controls.
    m_aspectPicker = new EditorHeaderAspectPresetPicker(
        *m_viewModel, editorDropdownBinding(EditorActiveDropdown::aspectPreset), m_dropdowns.changed(), {}, header);
    headerLayout->addWidget(m_aspectPicker, 0, Qt::AlignVCenter);
    layout->addWidget(header);
    m_layout = new ModernEditorLayout(m_viewModel, styleInputs(), this);
    layout->addWidget(m_layout, 1);
    m_observations.push_back(m_dropdowns.changed().connect([this] { followDropdowns(); }));
    observeCommandState();
}

EditorView::~EditorView()
{
    m_observations.clear();
    delete m_aspectOverlay.data();
    if (m_commandWindow)
        m_commands.unregisterWindow(*m_commandWindow);
}

// The style menu's state lives with the window, as one of its header dropdowns; the style actions come
// with the inspector's tabs.
InspectorStyleInputs EditorView::styleInputs()
{
    return {
        .activeStyleSelection = { [this] { return m_activeStyleSelection; },
            [this](std::optional<StylePresetSelection> selection) { m_activeStyleSelection = std::move(selection); } },
        .styleMenuPresented = editorDropdownBinding(EditorActiveDropdown::stylePreset),
    };
}

// The aspect menu shows exactly while its dropdown is the open one; a choice applies the aspect and
// closes it, as a click on the backdrop does.
void EditorView::followDropdowns()
{
    const bool open = m_dropdowns.isOpen(EditorActiveDropdown::aspectPreset);
    if (!open) {
        if (m_aspectOverlay)
            std::exchange(m_aspectOverlay, nullptr)->dismiss();
        return;
    }
    if (m_aspectOverlay)
        return;
    const std::weak_ptr<EditorViewModel> model = m_viewModel;
    m_aspectOverlay = new EditorAspectPresetOverlay(*this, *m_aspectPicker, *m_viewModel->look().exportPreset(),
        [this, model](ExportPreset preset) {
            if (auto live = model.lock())
                live->look().applyAspectPreset(preset);
            m_dropdowns.setActiveDropdown(std::nullopt);
        },
        [this] { m_dropdowns.setActiveDropdown(std::nullopt); });
}

void EditorView::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    registerEditorCommands(window());
    if (m_registered)
        return;
    m_registered = true;
    m_store.registerEditorViewModel(m_viewModel, m_viewModel->editorSessionID);
}

// Undo availability and names are computed from the model, the undo history and the pending inputs, so
// any announced change is a reason to look again; the look runs once per turn, after the change landed.
void EditorView::observeCommandState()
{
    const auto changed = [this] { scheduleCommandStateCheck(); };
    m_observations.push_back(m_viewModel->objectWillChange().connect(changed));
    m_observations.push_back(m_viewModel->pendingInputCommit()->objectWillChange().connect(changed));
}

void EditorView::scheduleCommandStateCheck()
{
    if (m_commandCheckScheduled)
        return;
    m_commandCheckScheduled = true;
    QTimer::singleShot(0, this, [this] {
        m_commandCheckScheduled = false;
        if (m_commandWindow && m_registeredCommandState != commandState())
            registerEditorCommands(m_commandWindow);
    });
}

EditorView::CommandState EditorView::commandState() const
{
    const auto& model = *m_viewModel;
    return {
        .canSave = canTriggerSave(),
        .canUndo = model.canUndo(),
        .canRedo = model.canRedo(),
        .undoActionName = model.undoActionName(),
        .redoActionName = model.undoManager().redoActionName(),
    };
}

void EditorView::registerEditorCommands(QWidget* window)
{
    if (!window)
        return;
    m_commandWindow = window;
    const auto state = commandState();
    m_registeredCommandState = state;
    const std::weak_ptr<EditorViewModel> model = m_viewModel;
    const QPointer<EditorView> view(this);
    m_commands.registerWindow(*window,
        EditorCommandActions {
            .save = [model] {
                if (auto live = model.lock())
                    live->saveProject();
            },
            .saveAs = [model] {
                if (auto live = model.lock())
                    live->saveProjectAs();
            },
            .undo = [model] {
                if (auto live = model.lock())
                    live->performUndo();
            },
            .redo = [model] {
                if (auto live = model.lock())
                    live->performRedo();
            },
            .canSave = state.canSave,
            .canUndo = state.canUndo,
            .canRedo = state.canRedo,
            .undoActionName = state.undoActionName,
            .redoActionName = state.redoActionName,
            .requestClose = [view] { return view && view->requestCloseFromWindow(); },
        });
}

bool EditorView::canTriggerSave() const
{
    const auto& model = *m_viewModel;
    return !*model.projectFileURL || *model.needsSave || model.pendingInputCommit()->hasPendingEdits().get()
        || model.videoAnnotationEditingID->has_value();
}

bool EditorView::isUnsavedTemporaryRecording() const
{
    const auto& model = *m_viewModel;
    if (model.project->mediaKind != MediaKind::video || *model.projectFileURL)
        return false;
    const auto path = model.project->sourceVideoURL.standardizedFileUrl().localFilePath();
    return path && TemporaryRecordingStore::isDefaultTemporaryRecordingURL(*path);
}

bool EditorView::requestCloseFromWindow()
{
    if (!m_viewModel->pendingEditRegistry().commitAll(EditorPendingEditRegistry::Reason::close))
        return false;
    if (!*m_viewModel->needsSave && !isUnsavedTemporaryRecording())
        return true;
    presentCloseConfirmation();
    return false;
}

// The question waits for the next turn: the window's close handling and the quit review get their
// answer first, and at most one confirmation is ever up.
void EditorView::presentCloseConfirmation()
{
    if (m_showsCloseConfirm)
        return;
    m_showsCloseConfirm = true;
    QTimer::singleShot(0, this, [this] {
        const auto& localizer = Localizer::shared();
        std::string message = localizer.localizedString("Unsaved edits will be lost.");
        if (isUnsavedTemporaryRecording()) {
            message += "\n\n";
            message += localizer.localizedString(
                "Save it as a Kestrovane project if you want to reopen it on another computer or after temporary files are cleaned up.");
        }
        const std::vector<AppAlertPresenter::Choice> choices {
            { .title = localizer.localizedString("Save and Close") },
            { .title = localizer.localizedString("Don’t Save"), .isDestructive = true },
            { .title = localizer.localizedString("Cancel"), .isCancel = true },
        };
        const QPointer<EditorView> view(this);
        const int choice = m_appState.environment().alerts.presentChoices(localizer.localizedString("Close without saving?"), message,
            choices, AppAlertPresenter::Style::warning);
        // The editor may have gone while the question was up.
        if (!view)
            return;
        m_showsCloseConfirm = false;
        if (choice == 0)
            saveAndClose();
        else if (choice == 1)
            closeWithoutAsking();
    });
}

// Closes only once the save landed, no edit in progress refuses and nothing is left unsaved; any other
// outcome (a failed or cancelled save included) asks again.
void EditorView::saveAndClose()
{
    const QPointer<EditorView> view(this);
    m_viewModel->saveProject([view](bool saved) {
        if (!view)
            return;
        auto& model = *view->m_viewModel;
        if (saved && model.pendingEditRegistry().commitAll(EditorPendingEditRegistry::Reason::close) && !*model.needsSave)
            view->closeWithoutAsking();
        else
            view->presentCloseConfirmation();
    });
}

void EditorView::closeWithoutAsking()
{
    m_store.closeWindowWithoutAsking(m_viewModel->editorSessionID);
}

}
