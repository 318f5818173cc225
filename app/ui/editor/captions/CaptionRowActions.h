#pragma once

#include "app/editor/captions/CaptionInsertionDraft.h"
#include "app/model/captions/CaptionCaretSnapshot.h"
#include "app/model/captions/TranscriptCaptionCue.h"
#include "app/ui/editor/captions/CaptionRowItem.h"
#include "app/ui/editor/captions/InspectorCaptionAction.h"
#include "app/ui/editor/captions/InspectorCaptionSegmentEditor.h"
#include "platform/uuid/Uuid.h"

#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace kestrovane {

class CaptionDraftController;
class CaptionFocusController;
class EditorViewModel;
class TranscriptDocument;

// What the caption list's rows do, bound to the captions tab's controllers: a caption row selects,
// commits and edits its caption through the tab's text draft; the insertion row commits, types into
// and cancels the caption being added. Each action reads the tab and the editor when it runs, not
// when its row was made. Main thread only.
class CaptionRowActions {
public:
    struct Collaborators {
        EditorViewModel& editor;
        CaptionDraftController& drafts;
        CaptionFocusController& focus;
        // The caret last reported by a row's field.
        std::optional<CaptionCaretSnapshot>& caret;
        // A row's commands, asked anew each time.
        std::function<std::vector<InspectorCaptionAction>(const Uuid&, bool isDraft)> commands;
        // The cue a row shows now; none without one.
        std::function<std::optional<TranscriptCaptionCue::ID>(const Uuid&)> shownCue;
        // The tab's own state changed: it reads everything again.
        std::function<void()> changed;
    };

    explicit CaptionRowActions(Collaborators);

    InspectorCaptionSegmentEditor::Actions captionRow(const TranscriptCaption&, const TranscriptDocument&) const;
    InspectorCaptionSegmentEditor::Actions insertionRow(const Uuid& draftID) const;
    // The text a caption row's field shows: the tab's draft while it is this caption's, else the
    // caption's own text.
    std::string shownText(const TranscriptCaption&, const TranscriptDocument&) const;
    // The insertion row's: the open draft's text, empty once it is another draft.
    static std::string shownText(const Uuid& draftID, const std::optional<CaptionInsertionDraft>&);

private:
    InspectorCaptionSegmentEditor::Actions shared(const Uuid&) const;
    bool captionExists(const Uuid&) const;
    void clearFocusRequest() const;

    Collaborators m_with;
};

}
