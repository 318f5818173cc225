#include "app/ui/editor/captions/CaptionCommands.h"

#include "app/editor/EditorViewModel.h"
#include "app/editor/EditorViewModelServices.h"
#include "app/editor/captions/EditorCaptions.h"
#include "app/editor/captions/TranscriptEditorSession.h"
#include "app/editor/playback/EditorPlayback.h"
#include "app/model/captions/TranscriptDocument.h"
#include "app/model/timeline/TimeMapping.h"
#include "app/ui/editor/captions/CaptionDraftController.h"
#include "app/ui/editor/captions/CaptionFocusController.h"
#include "app/ui/editor/captions/CaptionIdentifiers.h"
#include "app/ui/editor/captions/InspectorCaptionActionItems.h"
#include "app/ui/kit/Utilities/LocalizedText.h"
#include "platform/exec/Clock.h"
#include "platform/exec/MainExecutor.h"
#include "platform/text/GraphemeCount.h"

#include <QMenu>

#include <algorithm>

namespace kestrovane {

namespace {

using Phase = TranscriptEditorSession::Phase;
using Op = CaptionOperation;

QString actionID(const Uuid& id, const char* suffix)
{
    return captionIdentifier("inspectorCaptions_row_", id) + QLatin1Char('_') + QLatin1String(suffix);
}

const TranscriptCaption* findCaption(const TranscriptDocument& document, const Uuid& id)
{
    const auto& list = document.captions();
    const auto found = std::ranges::find_if(list, [&id](const TranscriptCaption& caption) { return caption.id == id; });
    return found == list.end() ? nullptr : &*found;
}

}

bool isCaretSnapshotValid(const CaptionCaretSnapshot& snapshot, const Uuid& captionID, const TranscriptDocument& document)
{
    if (snapshot.captionID != captionID || snapshot.recognitionID != document.recognition().id())
        return false;
    const TranscriptCaption* caption = findCaption(document, captionID);
    const std::string_view text = caption ? std::string_view(caption->text) : std::string_view();
    if (snapshot.text != text)
        return false;
    const auto offset = snapshot.offset.graphemeOffset;
    return offset > 0 && offset < static_cast<std::int64_t>(graphemeCount(text));
}

double playheadDisplayTime(const EditorViewModel& editor)
{
    // Where the preview is now: while playing, the playback clock runs ahead of the committed playhead.
    const double hostTime = editor.services().mainExecutor->clock().continuousNow();
    return TimeMapping::compositionToDisplay(editor.playback().currentPlaybackCompositionTime(hostTime), editor.project->clips);
}

CaptionCommands::CaptionCommands(Collaborators with)
    : m_with(std::move(with))
{
}

bool CaptionCommands::isBusy(const EditorViewModel& editor) const
{
    return editor.captions().isCaptionGenerationBusy();
}

bool CaptionCommands::isEditable(const EditorViewModel& editor) const
{
    return !isBusy(editor) && !editor.captions().transcriptSession().hasMarkedCaptionText;
}

void CaptionCommands::showError(EditorViewModel& editor, const std::string& message) const
{
    editor.captions().transcriptSession().showCaptionOperationError(message);
}

void CaptionCommands::textGroupMenu(QMenu& menu, bool mappingFailed, bool hasCues) const
{
    const auto editor = m_with.editor.lock();
    if (!editor)
        return;
    const auto& session = editor->captions().transcriptSession();
    const bool idle = *session.phase == Phase::idle;
    const bool waiting = editor->project->transcript && editor->project->transcript->pendingRecognition().has_value();
    const bool canGenerate = m_with.canGenerate && m_with.canGenerate();
    // What edits the list runs after the pending text is in; a refused commit runs nothing.
    const auto afterCommit = [this](const std::function<void()>& action) {
        return [this, action] {
            if (action && m_with.drafts.commitTextDraft(std::nullopt, std::nullopt, true))
                action();
        };
    };
    InspectorCaptionActionItems::add(menu, {
        { "inspectorCaptions_add", localizedText("Add Caption"), "plus", !isBusy(*editor) && !mappingFailed, false, [this] { addCaptionAtPlayhead(); } },
    });
    menu.addSeparator();
    InspectorCaptionActionItems::add(menu, {
        { "inspectorCaptions_recognitionSettings", localizedText("Caption Settings…"), "slider.horizontal.3", idle, false, afterCommit(m_with.external.openSettings) },
        { "inspectorCaptions_regenerate", localizedText("Generate Again"), "arrow.clockwise", canGenerate && !waiting, false, afterCommit(m_with.external.generate) },
    });
    menu.addSeparator();
    InspectorCaptionActionItems::add(menu, {
        { "inspectorCaptions_exportSRT", localizedText("Export Subtitle File…"), "square.and.arrow.up", idle && !mappingFailed && hasCues, false,
            afterCommit(m_with.external.exportSRT) },
    });
}

std::vector<InspectorCaptionAction> CaptionCommands::captionActions(const Uuid& id, bool isDraft) const
{
    const auto editor = m_with.editor.lock();
    if (!editor)
        return {};
    if (isDraft)
        return { { actionID(id, "cancel"), localizedText("Cancel"), "xmark", true, false,
            onLiveEditor(m_with.editor, [id](EditorViewModel& live) { live.captions().cancelCaptionDraft(id); }) } };

    const auto& transcript = editor->project->transcript;
    const bool editable = isEditable(*editor);
    const bool isLast = !transcript || transcript->captions().empty() || transcript->captions().back().id == id;
    const std::optional<CaptionCaretSnapshot> caret = m_with.caret && transcript && isCaretSnapshotValid(*m_with.caret, id, *transcript)
        ? m_with.caret
        : std::nullopt;
    const auto run = [this](Op operation) { return [this, operation = std::move(operation)] { runCaptionAction(operation); }; };
    return {
        { actionID(id, "splitAtCursor"), localizedText("Split at Cursor"), "scissors", editable && caret.has_value(), false,
            caret ? run(Op { Op::SplitAtCaret { *caret } }) : std::function<void()>() },
        // The playhead is read when the split runs, not when the menu opened.
        { actionID(id, "splitAtPlayhead"), localizedText("Split at Playhead"), "scissors", editable, false,
            [this, id] {
                if (const auto live = m_with.editor.lock())
                    runCaptionAction(Op { Op::SplitAtPlayhead { id, playheadDisplayTime(*live) } });
            } },
        { actionID(id, "mergeNext"), localizedText("Merge with Next"), "arrow.triangle.merge", editable && !isLast, false, run(Op { Op::Merge { id } }) },
        { actionID(id, "delete"), localizedText("Delete Caption"), "trash", editable, true, run(Op { Op::Delete { id } }) },
    };
}

void CaptionCommands::runCaptionAction(const CaptionOperation& operation) const
{
    const auto editor = m_with.editor.lock();
    if (!editor)
        return;
    const auto result = editor->captions().performCaptionOperation(operation);
    if (const auto* error = std::get_if<CaptionOperationError>(&result)) {
        showError(*editor, error->userMessage());
        return;
    }
    m_with.caret.reset();
    editor->captions().clearCaptionOperationError();
    m_with.drafts.refreshUnchangedDraft();
}

void CaptionCommands::addCaptionAtPlayhead() const
{
    const auto editor = m_with.editor.lock();
    if (!editor)
        return;
    const auto result = editor->captions().beginCaptionDraft(playheadDisplayTime(*editor));
    if (const auto* error = std::get_if<CaptionOperationError>(&result)) {
        showError(*editor, error->userMessage());
        return;
    }
    editor->captions().clearCaptionOperationError();
    m_with.focus.raiseFocusRequest(std::get<CaptionInsertionDraft>(result).id);
}

void CaptionCommands::keepCurrent() const
{
    const auto editor = m_with.editor.lock();
    if (editor && m_with.drafts.commitTextDraft(std::nullopt, std::nullopt, true))
        editor->captions().discardPendingTranscriptRecognition();
}

void CaptionCommands::useNew(bool hadEdits) const
{
    const auto editor = m_with.editor.lock();
    if (!editor || !m_with.drafts.commitTextDraft(std::nullopt, std::nullopt, true))
        return;
    const bool editedNow = editor->project->transcript && editor->project->transcript->hasManualEdits();
    if (!hadEdits && !editedNow)
        editor->captions().acceptReplacementTranscript();
    else if (m_with.confirmReplacement)
        m_with.confirmReplacement();
}

}
