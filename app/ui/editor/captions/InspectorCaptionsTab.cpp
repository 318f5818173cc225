#include "app/ui/editor/captions/InspectorCaptionsTab.h"

#include "app/editor/EditorViewModel.h"
#include "app/editor/captions/EditorCaptions.h"
#include "app/editor/captions/TranscriptEditorSession.h"
#include "app/editor/EditorViewModelServices.h"
#include "app/editor/playback/EditorPlayback.h"
#include "app/model/timeline/TimeMapping.h"
#include "app/state/settings/SettingsOpener.h"
#include "app/transcription/models/TranscriptionModelStore.h"
#include "app/ui/editor/captions/CaptionCommands.h"
#include "app/ui/editor/captions/CaptionGenerationStage.h"
#include "app/ui/editor/captions/CaptionIdentifiers.h"
#include "app/ui/editor/captions/CaptionListView.h"
#include "app/ui/editor/captions/InspectorCaptionAppearanceControls.h"
#include "app/ui/editor/captions/InspectorCaptionGenerationSetup.h"
#include "app/ui/editor/captions/CaptionRowItem.h"
#include "app/ui/editor/captions/CaptionStatusStack.h"
#include "app/ui/editor/captions/InspectorCaptionRow.h"
#include "app/ui/editor/captions/ScrollRevealer.h"
#include "app/ui/kit/DesignSystem/Components/InspectorHelpTextStyle.h"
#include "app/ui/kit/DesignSystem/Components/InspectorMoreMenu.h"
#include "app/ui/kit/DesignSystem/Components/Liquid/LiquidToggleRow.h"
#include "app/ui/kit/DesignSystem/Components/Liquid/LiquidGroup.h"
#include "app/ui/kit/DesignSystem/Components/Liquid/LiquidGroupHeader.h"
#include "app/ui/kit/Utilities/LocalizedText.h"
#include "platform/text/Localizer.h"
#include "platform/exec/Clock.h"
#include "platform/exec/MainExecutor.h"

#include <QAbstractButton>
#include <QBoxLayout>
#include <QHideEvent>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QScrollArea>
#include <QTimer>

#include <algorithm>

namespace kestrovane {

namespace {

using Phase = TranscriptEditorSession::Phase;

// How often the playing marks follow the playhead while the editor plays: finer than a caption's
// shortest words, coarse enough to cost nothing beside the preview.
constexpr double playingTickSeconds = 0.1;

// The cues of the edited timeline, or none and failed when they cannot be laid out.
struct CueMapping {
    std::vector<TranscriptCaptionCue> cues;
    bool failed = false;
};

CueMapping cueMapping(const EditorViewModel& viewModel)
{
    try {
        return { viewModel.captions().makeTranscriptCaptionCues(), false };
    } catch (...) {
        return { {}, true };
    }
}

}

InspectorCaptionsTab::InspectorCaptionsTab(std::shared_ptr<EditorViewModel> viewModel, QWidget* parent)
    : InspectorCaptionsTab(std::move(viewModel), TranscriptionModelStore::shared(), SettingsOpener::shared(), parent)
{
}

InspectorCaptionsTab::InspectorCaptionsTab(std::shared_ptr<EditorViewModel> viewModel, std::shared_ptr<TranscriptionModelStore> models,
    SettingsOpener& settings, QWidget* parent)
    : QWidget(parent)
    , m_viewModel(std::move(viewModel))
    , m_models(std::move(models))
    , m_externalActions(InspectorCaptionExternalActions::live(m_viewModel, m_models, m_viewModel->mainExecutor(), settings))
    , m_drafts(*m_viewModel)
    , m_focus(*m_viewModel, m_drafts)
    , m_scroll(new QScrollArea)
    , m_setupPage(new QWidget)
    , m_rowActions({
          .editor = *m_viewModel,
          .drafts = m_drafts,
          .focus = m_focus,
          .caret = m_caret,
          .commands = [this](const Uuid& id, bool isDraft) { return captionActions(id, isDraft); },
          .shownCue = [this](const Uuid& id) -> std::optional<TranscriptCaptionCue::ID> {
              const InspectorCaptionRow* shown = row(id);
              if (!shown || !shown->fields().editor.cue)
                  return std::nullopt;
              return shown->fields().editor.cue->id;
          },
          .changed = [this] { m_refresh.schedule(); },
      })
    , m_refresh(*this, [this] { refresh(); })
{
    setObjectName("inspectorCaptions_root");
    auto* root = new QVBoxLayout(this);
    root->setContentsMargins(0, 0, 0, 0);
    root->addWidget(m_scroll);
    m_scroll->setObjectName("inspectorCaptions_scroll");
    m_scroll->setFrameShape(QFrame::NoFrame);
    // A click on a row's padding must leave the keyboard focus in its text field: the caption being
    // typed would be added, or the typing ended, the moment the field lost it. Tab still reaches it.
    m_scroll->setFocusPolicy(Qt::TabFocus);
    m_scroll->setWidgetResizable(true);
    m_scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_scroll->viewport()->setAutoFillBackground(false);
    auto* content = new QWidget;
    // Set by the scroll area; the card shows through.
    m_scroll->setWidget(content);
    content->setAutoFillBackground(false);
    auto* pages = new QVBoxLayout(content);
    pages->setContentsMargins(0, 0, 0, 0);
    pages->setSpacing(0);
    pages->addWidget(m_setupPage);

    auto* setup = new QVBoxLayout(m_setupPage);
    setup->setContentsMargins(0, 0, 0, 0);
    setup->setSpacing(stackSpacing);
    m_generation = new InspectorCaptionGenerationSetup(m_models, {
        .onGenerate = m_externalActions.generate,
        .onCancelGeneration = m_externalActions.cancelGeneration,
        .onCancelModelPreparation = m_externalActions.cancelModelPreparation,
        // A task of its own: the load runs on after the click, and the panel follows the session.
        .onRetryAudio = [prepare = m_externalActions.prepareAudio] { prepare({}); },
        .onOpenSettings = m_externalActions.openSettings,
    });
    setup->addWidget(m_generation);

    // "Show Captions" asks the pending caption input to finish first; when it cannot, the switch keeps
    // showing the stored value.
    m_showCaptions = new LiquidToggleRow("Show Captions", {
        .get = [this] { return m_viewModel->project->captionsEnabled; },
        .set = [this](bool enabled) {
            if (m_viewModel->captions().finishCaptionInput())
                m_viewModel->captions().applyCaptionsEnabled(enabled);
            m_showCaptions->refreshValue();
        },
    });
    m_showCaptions->setObjectName("inspectorCaptions_show");
    auto* help = new QLabel(localizedText("Captions are made from the parts you kept."));
    inspectorHelpTextStyle(*help);
    m_captionsGroup = new LiquidGroup("Captions", { m_showCaptions, help });
    m_captionsGroup->setObjectName("inspectorCaptions_captions");
    m_appearance = new InspectorCaptionAppearanceControls(m_viewModel);
    m_styleGroup = new LiquidGroup("Style", { m_appearance });
    // The "Text" group: its options menu, filled by the caption commands, and the rows below it.
    m_commands = std::make_unique<CaptionCommands>(CaptionCommands::Collaborators {
        .editor = m_viewModel,
        .drafts = m_drafts,
        .focus = m_focus,
        .caret = m_caret,
        .external = m_externalActions,
        .canGenerate = [this] { return canGenerateCaptions(CaptionGenerationInputs::read(m_viewModel->captions().transcriptSession(), *m_models)); },
        .confirmReplacement = [this] { confirmReplacement(); },
    });
    // Asked anew each time it opens.
    m_textOptions = new InspectorMoreMenu(InspectorMoreMenu::Content([this](QMenu& menu) {
        const auto mapping = cueMapping(*m_viewModel);
        m_commands->textGroupMenu(menu, mapping.failed, !mapping.cues.empty());
    }));
    m_textOptions->setObjectName("inspectorCaptions_options");
    m_textOptions->setAccessibleName(localizedText("Caption Options"));
    m_textHeader = new LiquidGroupHeader("Text", m_textOptions);
    m_status = new CaptionStatusStack({
        .onCancelGeneration = m_externalActions.cancelGeneration,
        .onRetryAudio = [prepare = m_externalActions.prepareAudio] { prepare({}); },
        .onKeepCurrent = [this] { m_commands->keepCurrent(); },
        .onUseNew = [this](bool hadEdits) { m_commands->useNew(hadEdits); },
    });
    m_status->setObjectName("inspectorCaptions_status");
    m_list = new CaptionListView({ m_captionsGroup, m_styleGroup }, m_textHeader, m_status, m_rowActions);
    pages->addWidget(m_list);
    pages->addStretch(1);
    m_list->hide();

    m_connections.push_back(m_viewModel->project.changes().connect([this](const Project&) { m_refresh.schedule(); }));
    m_connections.push_back(m_viewModel->captions().transcriptSession().objectWillChange().connect([this] { m_refresh.schedule(); }));
    m_connections.push_back(m_viewModel->playback().currentTime().changes().connect([this](double) { m_refresh.schedule(); }));
    m_connections.push_back(m_viewModel->playback().isPlaying().changes().connect([this](bool playing) {
        m_refresh.schedule();
        // Told before the editor stores the new value.
        schedulePlayingTick(playing);
    }));
    m_connections.push_back(m_models->objectWillChange().connect([this] { m_refresh.schedule(); }));
    refresh();
}

InspectorCaptionsTab::~InspectorCaptionsTab()
{
    m_revealTask.request_stop();
    m_playingTick.cancel();
    m_connections.clear();
    // Each row commits its text as it goes, through the draft state that goes with the tab's members:
    // the rows go first.
    m_list->update(nullptr, {});
}

InspectorCaptionsTab::SourceKey InspectorCaptionsTab::currentSource() const
{
    return { m_viewModel->project->id, m_viewModel->project->sourceVideoURL };
}

void InspectorCaptionsTab::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    prepareSourcesIfNeeded();
    // The observers that run once on showing start from nothing seen.
    m_seen.reset();
    refresh();
    schedulePlayingTick(*m_viewModel->playback().isPlaying());
}

void InspectorCaptionsTab::hideEvent(QHideEvent* event)
{
    QWidget::hideEvent(event);
    m_playingTick.cancel();
    if (event->spontaneous())
        return;
    m_drafts.commitTextDraft(std::nullopt, std::nullopt, true);
    m_revealTask.request_stop();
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

InspectorCaptionsTab::Seen InspectorCaptionsTab::observe() const
{
    const auto& session = m_viewModel->captions().transcriptSession();
    const auto& transcript = m_viewModel->project->transcript;
    Seen seen;
    seen.busy = *session.phase != Phase::idle;
    seen.selectedCaptionID = *session.selectedCaptionID;
    seen.textEditingRequestID = *session.textEditingRequestID;
    seen.inspectorRevealRequestID = *session.inspectorRevealRequestID;
    seen.captionDraftID = *session.captionDraft ? std::optional((*session.captionDraft)->id) : std::nullopt;
    seen.errorMessage = *session.errorMessage;
    if (transcript) {
        seen.recognitionID = transcript->recognition().id();
        seen.captions = transcript->captions();
        if (transcript->pendingRecognition())
            seen.pendingRecognitionID = transcript->pendingRecognition()->recognition().id();
    }
    return seen;
}

void InspectorCaptionsTab::refresh()
{
    m_refresh.done();
    prepareSourcesIfNeeded();
    const auto inputs = CaptionGenerationInputs::read(m_viewModel->captions().transcriptSession(), *m_models);
    m_generation->show(inputs, canGenerateCaptions(inputs));
    if (isVisible()) {
        const Seen now = observe();
        runObservers(now);
        m_seen = now;
    }
    updateList();
}

void InspectorCaptionsTab::runObservers(const Seen& now)
{
    const bool first = !m_seen;
    const Seen before = m_seen.value_or(Seen { .busy = now.busy, .textEditingRequestID = now.textEditingRequestID,
        .inspectorRevealRequestID = now.inspectorRevealRequestID, .recognitionID = now.recognitionID, .captions = now.captions,
        .pendingRecognitionID = now.pendingRecognitionID, .errorMessage = now.errorMessage });
    const auto statusBefore = m_statusRevealID;
    if (now.busy != before.busy)
        generationBusyChanged(now.busy);
    if (now.pendingRecognitionID != before.pendingRecognitionID)
        ++m_statusRevealID;
    if (now.errorMessage && now.errorMessage != before.errorMessage)
        ++m_statusRevealID;
    if (m_statusRevealID != statusBefore)
        revealStatus();
    if (now.inspectorRevealRequestID != before.inspectorRevealRequestID)
        revealSelectedCaption();
    if (first || now.selectedCaptionID != before.selectedCaptionID) {
        if (m_focus.textFocusCaptionID() != now.selectedCaptionID)
            m_focus.clearFocusRequest();
        m_drafts.synchronizeSelectedDraft();
    }
    if (now.textEditingRequestID != before.textEditingRequestID && now.selectedCaptionID)
        m_focus.raiseFocusRequest(*now.selectedCaptionID);
    if ((first || now.captionDraftID != before.captionDraftID) && now.captionDraftID)
        m_focus.raiseFocusRequest(*now.captionDraftID);
    if (now.recognitionID != before.recognitionID) {
        m_drafts.clear();
        m_caret.reset();
        m_drafts.synchronizeSelectedDraft();
    }
    if (now.captions != before.captions)
        m_drafts.refreshUnchangedDraft();
}

void InspectorCaptionsTab::generationBusyChanged(bool busy)
{
    ++m_statusRevealID;
    auto& session = m_viewModel->captions().transcriptSession();
    if (busy) {
        if (isCaptionGenerationRunning(*session.phase))
            m_focus.clearFocusRequest();
        return;
    }
    const auto message = *session.errorMessage;
    // The session says why it stopped; the text is only the fallback for a stop it did not type.
    const bool projectChanged = session.stopCause == TranscriptGenerationCancellation::sourceChanged
        || (message && *message == Localizer::shared().localizedString("Stopped because the project changed."));
    if (message && !projectChanged)
        return;
    const auto& project = *m_viewModel->project;
    if (*session.sourcesLoaded && session.sourceURL == project.sourceVideoURL && session.projectID == project.id)
        return;
    // Not tied to the tab: the sources of the new project are prepared even once it has gone.
    std::weak_ptr<EditorViewModel> weakEditor = m_viewModel;
    m_externalActions.prepareAudio([weakEditor, message] {
        auto editor = weakEditor.lock();
        if (!editor || !message)
            return;
        auto& errorMessage = editor->captions().transcriptSession().errorMessage;
        if (!errorMessage->has_value())
            errorMessage.set(message);
    });
}

void InspectorCaptionsTab::revealStatus()
{
    const auto& session = m_viewModel->captions().transcriptSession();
    if (session.preparationID)
        return;
    const auto& transcript = m_viewModel->project->transcript;
    if (*session.phase == Phase::idle && !session.errorMessage->has_value() && !(transcript && transcript->pendingRecognition()))
        return;
    // The "Text" group row carries the notices.
    ScrollRevealer::revealAtTop(*m_scroll, m_list->textGroup());
}

void InspectorCaptionsTab::revealSelectedCaption()
{
    const auto selected = *m_viewModel->captions().transcriptSession().selectedCaptionID;
    if (!selected)
        return;
    m_revealTask.request_stop();
    m_revealTask = std::stop_source();
    // After the list has laid out the row, and only if nothing newer asked meanwhile.
    QTimer::singleShot(0, this, [this, token = m_revealTask.get_token(), id = *selected] {
        if (token.stop_requested() || *m_viewModel->captions().transcriptSession().selectedCaptionID != id)
            return;
        m_scroll->widget()->layout()->activate();
        if (auto* target = row(id))
            ScrollRevealer::centre(*m_scroll, *target);
    });
}

InspectorCaptionRow* InspectorCaptionsTab::row(const Uuid& captionID) const
{
    return m_list->row(captionID);
}

const std::vector<CaptionRowItem>& InspectorCaptionsTab::rowItems() const
{
    return m_list->rowItems();
}

bool InspectorCaptionsTab::showsList() const
{
    return !m_list->isHidden();
}

void InspectorCaptionsTab::updateList()
{
    const auto& transcript = m_viewModel->project->transcript;
    m_setupPage->setVisible(!transcript);
    m_list->setVisible(transcript.has_value());
    if (!transcript) {
        m_list->update(nullptr, {});
        return;
    }
    const auto mapping = cueMapping(*m_viewModel);
    const auto& session = m_viewModel->captions().transcriptSession();
    m_styleGroup->setEnabled(!isCaptionGenerationRunning(*session.phase));
    m_showCaptions->refreshValue();
    const auto status = CaptionStatusInputs::read(*m_viewModel, mapping.cues, mapping.failed);
    m_status->setVisible(hasTranscriptStatus(status));
    m_status->setInputs(status);
    m_list->update(&*transcript, rowContext(*transcript, mapping.cues, mapping.failed));
}

CaptionRowContext InspectorCaptionsTab::rowContext(const TranscriptDocument& document, const std::vector<TranscriptCaptionCue>& cues, bool mappingFailed) const
{
    const auto& session = m_viewModel->captions().transcriptSession();
    const std::string language = document.recognition().language();
    return {
        .selectedCaptionID = *session.selectedCaptionID,
        .selectedCueID = *session.selectedCueID,
        .draft = *session.captionDraft,
        .cuesByCaption = CaptionRowContext::group(cues),
        .mappingFailed = mappingFailed,
        .playhead = playheadDisplayTime(*m_viewModel),
        .isPlaying = *m_viewModel->playback().isPlaying(),
        .phase = *session.phase,
        .focusRequestID = m_focus.textFocusRequestID(),
        .focusTargetID = m_focus.textFocusCaptionID(),
        .language = language.empty() ? std::nullopt : std::optional(language),
        .recognitionID = document.recognition().id(),
    };
}

void InspectorCaptionsTab::schedulePlayingTick(bool playing)
{
    m_playingTick.cancel();
    if (!isVisible() || !playing)
        return;
    m_playingTick = m_viewModel->mainExecutor().postAfter(playingTickSeconds, [this] {
        refreshPlayingRows();
        schedulePlayingTick(*m_viewModel->playback().isPlaying());
    });
}

void InspectorCaptionsTab::refreshPlayingRows()
{
    // The playhead moves between the editor's reports while it plays: only the playing marks follow
    // it here, and only the rows whose mark changes are touched.
    const auto& transcript = m_viewModel->project->transcript;
    if (!transcript)
        return;
    const auto mapping = cueMapping(*m_viewModel);
    m_list->refreshPlaying(rowContext(*transcript, mapping.cues, mapping.failed));
}

void InspectorCaptionsTab::confirmReplacement()
{
    if (m_confirmation)
        return;
    auto* box = new QMessageBox(QMessageBox::Warning, localizedText("Replace edited captions?"), localizedText("Replace edited captions?"),
        QMessageBox::NoButton, window());
    box->setInformativeText(localizedText("You can undo this."));
    box->setTextFormat(Qt::PlainText);
    auto* replace = box->addButton(localizedText("Replace"), QMessageBox::DestructiveRole);
    auto* cancel = box->addButton(localizedText("Cancel"), QMessageBox::RejectRole);
    box->setEscapeButton(cancel);
    box->setDefaultButton(cancel);
    box->setWindowModality(Qt::WindowModal);
    box->setAttribute(Qt::WA_DeleteOnClose);
    m_confirmation = box;
    connect(box, &QMessageBox::buttonClicked, this, [this, replace](QAbstractButton* clicked) { finishReplacement(clicked == replace); });
    connect(box, &QDialog::rejected, this, [this] { m_confirmation.clear(); });
    box->open();
}

QMessageBox* InspectorCaptionsTab::replacementConfirmation() const
{
    return m_confirmation.data();
}

bool InspectorCaptionsTab::confirmsReplacement() const
{
    return !m_confirmation.isNull();
}

void InspectorCaptionsTab::finishReplacement(bool replace)
{
    m_confirmation.clear();
    if (replace && m_drafts.commitTextDraft(std::nullopt, std::nullopt, true))
        m_viewModel->captions().acceptReplacementTranscript();
}

std::vector<InspectorCaptionAction> InspectorCaptionsTab::captionActions(const Uuid& id, bool isDraft) const
{
    return m_commands->captionActions(id, isDraft);
}

}
