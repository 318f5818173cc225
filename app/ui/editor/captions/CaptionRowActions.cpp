#include "app/ui/editor/captions/CaptionRowActions.h"

#include "app/editor/EditorViewModel.h"
#include "app/editor/captions/EditorCaptions.h"
#include "app/editor/captions/TranscriptEditorSession.h"
#include "app/ui/editor/captions/CaptionDraftController.h"
#include "app/ui/editor/captions/CaptionFocusController.h"

#include <algorithm>

namespace kestrovane {

CaptionRowActions::CaptionRowActions(Collaborators collaborators)
    : m_with(std::move(collaborators))
{
}

bool CaptionRowActions::captionExists(const Uuid& captionID) const
{
    const auto& transcript = m_with.editor.project->transcript;
    return transcript && std::ranges::any_of(transcript->captions(), [&captionID](const TranscriptCaption& caption) { return caption.id == captionID; });
}

void CaptionRowActions::clearFocusRequest() const
{
    // Every row shows whether a hand-off is still pending.
    m_with.focus.clearFocusRequest();
    m_with.changed();
}

InspectorCaptionSegmentEditor::Actions CaptionRowActions::shared(const Uuid& id) const
{
    return {
        .onSelect = {},
        .onCommitText = {},
        .onNavigate = [this, id](int step) { return m_with.focus.moveTextFocus(id, step); },
        // Reported from this row: its own request is served.
        .onCompositionHandler = [this, id](std::function<bool()> commit, bool composing) {
            if (m_with.focus.textFocusCaptionID() == id)
                clearFocusRequest();
            m_with.editor.captions().setCaptionCompositionHandler(id, std::move(commit), composing);
        },
        .onTextFocusChange = {},
        .actions = {},
        // No caret from this row forgets only this row's caret.
        .onCaretChange = [this, id](const std::optional<CaptionCaretSnapshot>& caret) {
            if (caret)
                m_with.caret = caret;
            else if (m_with.caret && m_with.caret->captionID == id)
                m_with.caret.reset();
        },
        .onRequestTextFocus = {},
        .onCancel = {},
        .onTextChange = {},
        .captionExists = [this, id] { return captionExists(id); },
    };
}

InspectorCaptionSegmentEditor::Actions CaptionRowActions::captionRow(const TranscriptCaption& caption, const TranscriptDocument& document) const
{
    const Uuid id = caption.id;
    const Uuid recognitionID = document.recognition().id();
    auto actions = shared(id);
    actions.onSelect = [this, id] {
        clearFocusRequest();
        return m_with.focus.selectRow(id, m_with.shownCue(id));
    };
    // Only the caption's own draft of this recognition is written, and only while the caption is still
    // there: a row going with its caption has nothing left to file.
    actions.onCommitText = [this, id, recognitionID](bool flush) {
        if (!captionExists(id))
            return true;
        return m_with.drafts.commitTextDraft(id, recognitionID, flush);
    };
    actions.actions = [this, id] { return m_with.commands(id, false); };
    actions.onRequestTextFocus = [this, id] { m_with.focus.requestTextFocus(id, m_with.shownCue(id)); };
    actions.onTextChange = [this, binding = m_with.drafts.textBinding(caption, document)](const std::string& text) {
        binding.write(text);
        m_with.changed();
    };
    return actions;
}

InspectorCaptionSegmentEditor::Actions CaptionRowActions::insertionRow(const Uuid& draftID) const
{
    const Uuid id = draftID;
    auto actions = shared(id);
    actions.onSelect = [this] {
        clearFocusRequest();
        return true;
    };
    actions.onCommitText = [this, id](bool) { return m_with.editor.captions().commitCaptionDraftFromInput(id); };
    // The typed caption is added first; when it cannot be, focus stays in it (told as handled: the
    // field would otherwise pass the key on to the next widget).
    actions.onNavigate = [this, id](int step) {
        if (!m_with.editor.captions().commitCaptionDraftFromInput(id))
            return true;
        return m_with.focus.moveTextFocus(id, step);
    };
    actions.actions = [this, id] { return m_with.commands(id, true); };
    actions.onCancel = [this, id] { m_with.editor.captions().cancelCaptionDraft(id); };
    // A click while its own field already holds the input asks for nothing more.
    actions.onRequestTextFocus = [this, id] {
        if (m_with.editor.captions().transcriptSession().compositionCaptionID == id)
            return;
        m_with.focus.raiseFocusRequest(id);
        m_with.changed();
    };
    // Refused text (past the limit, or a draft that no longer fits) is simply not taken.
    actions.onTextChange = [this, id](const std::string& text) {
        m_with.editor.captions().updateCaptionDraft(id, text);
        m_with.changed();
    };
    actions.captionExists = [this, id] {
        const auto& open = *m_with.editor.captions().transcriptSession().captionDraft;
        return open && open->id == id;
    };
    return actions;
}

std::string CaptionRowActions::shownText(const TranscriptCaption& caption, const TranscriptDocument& document) const
{
    return m_with.drafts.textBinding(caption, document).read();
}

std::string CaptionRowActions::shownText(const Uuid& draftID, const std::optional<CaptionInsertionDraft>& draft)
{
    return draft && draft->id == draftID ? draft->text : std::string();
}

}
