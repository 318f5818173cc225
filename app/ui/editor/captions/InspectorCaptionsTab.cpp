#include "app/ui/editor/captions/InspectorCaptionsTab.h"

#include "app/editor/EditorViewModel.h"
#include "app/editor/captions/EditorCaptions.h"
#include "app/editor/captions/TranscriptEditorSession.h"
#include "app/editor/playback/EditorPlayback.h"
#include "app/state/settings/SettingsOpener.h"
#include "app/transcription/models/TranscriptionModelStore.h"
#include "app/ui/editor/captions/CaptionGenerationStage.h"
#include "app/ui/editor/captions/InspectorCaptionGenerationSetup.h"
#include "app/ui/kit/Utilities/LocalizedText.h"

#include <QBoxLayout>

#include <algorithm>

namespace kestrovane {

namespace {

QString actionID(const Uuid& id, const char* suffix)
{
    return QStringLiteral("inspectorCaptions_row_") + QString::fromStdString(id.string()) + QStringLiteral("_") + QLatin1String(suffix);
}

}

InspectorCaptionsTab::InspectorCaptionsTab(std::shared_ptr<EditorViewModel> viewModel, QWidget* parent)
    : InspectorCaptionsTab(std::move(viewModel), TranscriptionModelStore::shared(), SettingsOpener::shared(), parent)
{
}

InspectorCaptionsTab::InspectorCaptionsTab(std::shared_ptr<EditorViewModel> viewModel, std::shared_ptr<TranscriptionModelStore> models,
    SettingsOpener& settings, QWidget* parent)
    : QScrollArea(parent)
    , m_viewModel(std::move(viewModel))
    , m_models(std::move(models))
    , m_externalActions(InspectorCaptionExternalActions::live(m_viewModel, m_models, m_viewModel->mainExecutor(), settings))
    , m_refresh(*this, [this] { refresh(); })
{
    setObjectName("inspectorCaptions_root");
    setFrameShape(QFrame::NoFrame);
    setWidgetResizable(true);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    viewport()->setAutoFillBackground(false);
    auto* content = new QWidget;
    // Set by the scroll area; the card shows through.
    setWidget(content);
    content->setAutoFillBackground(false);
    auto* stack = new QVBoxLayout(content);
    stack->setContentsMargins(0, 0, 0, 0);
    stack->setSpacing(stackSpacing);

    m_generation = new InspectorCaptionGenerationSetup(m_models, {
        .onGenerate = m_externalActions.generate,
        .onCancelGeneration = m_externalActions.cancelGeneration,
        .onCancelModelPreparation = m_externalActions.cancelModelPreparation,
        // A task of its own: the load runs on after the click, and the panel follows the session.
        .onRetryAudio = [prepare = m_externalActions.prepareAudio] { prepare({}); },
        .onOpenSettings = m_externalActions.openSettings,
    });
    stack->addWidget(m_generation);
    stack->addStretch(1);

    m_connections.push_back(m_viewModel->project.changes().connect([this](const Project&) { m_refresh.schedule(); }));
    m_connections.push_back(m_viewModel->captions().transcriptSession().objectWillChange().connect([this] { m_refresh.schedule(); }));
    m_connections.push_back(m_models->objectWillChange().connect([this] { m_refresh.schedule(); }));
    refresh();
}

InspectorCaptionsTab::~InspectorCaptionsTab() = default;

InspectorCaptionsTab::SourceKey InspectorCaptionsTab::currentSource() const
{
    return { m_viewModel->project->id, m_viewModel->project->sourceVideoURL };
}

void InspectorCaptionsTab::showEvent(QShowEvent* event)
{
    QScrollArea::showEvent(event);
    prepareSourcesIfNeeded();
    refresh();
}

void InspectorCaptionsTab::hideEvent(QHideEvent* event)
{
    QScrollArea::hideEvent(event);
    m_preparedSource.reset();
}

void InspectorCaptionsTab::prepareSourcesIfNeeded()
{
    const auto source = currentSource();
    if (!isVisible() || m_preparedSource == source)
        return;
    m_preparedSource = source;
    // The session shows how the load went; the tab has nothing to do once it ends.
    m_externalActions.prepareAudio({});
}

void InspectorCaptionsTab::refresh()
{
    m_refresh.done();
    prepareSourcesIfNeeded();
    const auto inputs = CaptionGenerationInputs::read(m_viewModel->captions().transcriptSession(), *m_models);
    m_generation->show(inputs, canGenerateCaptions(inputs));
}

std::vector<InspectorCaptionAction> InspectorCaptionsTab::captionActions(const Uuid& id, bool isDraft) const
{
    const std::weak_ptr<EditorViewModel> weakEditor = m_viewModel;
    const auto onEditor = [weakEditor](std::function<void(EditorViewModel&)> action) {
        return [weakEditor, action = std::move(action)] {
            if (auto editor = weakEditor.lock())
                action(*editor);
        };
    };
    if (isDraft)
        return { { actionID(id, "cancel"), localizedText("Cancel"), "xmark", true, false,
            onEditor([id](EditorViewModel& editor) { editor.captions().cancelCaptionDraft(id); }) } };

    const auto& captions = m_viewModel->captions();
    const auto& transcript = m_viewModel->project->transcript;
    std::optional<std::size_t> index;
    if (transcript) {
        const auto& list = transcript->captions();
        const auto found = std::ranges::find_if(list, [&id](const TranscriptCaption& caption) { return caption.id == id; });
        if (found != list.end())
            index = std::size_t(found - list.begin());
    }
    const bool editable = index && !captions.isCaptionGenerationBusy();
    const bool hasNext = editable && *index + 1 < transcript->captions().size();
    const auto perform = [onEditor](CaptionOperation operation) {
        return onEditor([operation = std::move(operation)](EditorViewModel& editor) { editor.captions().performCaptionOperation(operation); });
    };
    using Op = CaptionOperation;
    return {
        // Splitting at the cursor needs the text field's caret, which only a caption being typed in has.
        { actionID(id, "splitAtCursor"), localizedText("Split at Cursor"), "scissors", false, false, {} },
        { actionID(id, "splitAtPlayhead"), localizedText("Split at Playhead"), "scissors", editable, false,
            onEditor([id](EditorViewModel& editor) {
                editor.captions().performCaptionOperation(Op { Op::SplitAtPlayhead { id, *editor.playback().currentTime() } });
            }) },
        { actionID(id, "mergeNext"), localizedText("Merge with Next"), "arrow.triangle.merge", hasNext, false, perform(Op { Op::Merge { id } }) },
        { actionID(id, "delete"), localizedText("Delete Caption"), "trash", editable, true, perform(Op { Op::Delete { id } }) },
    };
}

}
