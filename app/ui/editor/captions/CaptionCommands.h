#pragma once

#include "app/model/captions/CaptionCaretSnapshot.h"
#include "app/model/captions/CaptionOperation.h"
#include "app/ui/editor/captions/InspectorCaptionAction.h"
#include "app/ui/editor/captions/InspectorCaptionExternalActions.h"
#include "platform/uuid/Uuid.h"

#include <functional>
#include <memory>
#include <optional>
#include <vector>

class QMenu;

namespace kestrovane {

class CaptionDraftController;
class CaptionFocusController;
class EditorViewModel;
class TranscriptDocument;

// The caret names this caption of the current recognition, its text is the caption's text now (a
// missing caption counts as empty) and it lies strictly inside that text, counted in characters as
// the caption splits count them. Anything else would split at the wrong place or not at all.
bool isCaretSnapshotValid(const CaptionCaretSnapshot&, const Uuid& captionID, const TranscriptDocument&);

// Where the preview is now, in display seconds over the clips: while playing, the playback clock at the
// current host time runs ahead of the committed playhead.
double playheadDisplayTime(const EditorViewModel&);

// The commands of the captions tab: the "Text" group's options menu, the commands on one caption and
// running them, and adding a caption at the playhead. Each reads the editor's state when it is called
// and again when it runs, so a menu left open across a change runs nothing on what replaced it.
class CaptionCommands {
public:
    struct Collaborators {
        std::weak_ptr<EditorViewModel> editor;
        CaptionDraftController& drafts;
        CaptionFocusController& focus;
        // The tab's caret, cleared after a successful operation.
        std::optional<CaptionCaretSnapshot>& caret;
        InspectorCaptionExternalActions external;
        // Generation may start now.
        std::function<bool()> canGenerate;
        // Asks whether the new captions may replace edited ones ("Replace edited captions?").
        std::function<void()> confirmReplacement;
    };

    explicit CaptionCommands(Collaborators);

    // Fills the options menu: Add Caption; Caption Settings…, Generate Again; Export Subtitle File….
    void textGroupMenu(QMenu&, bool mappingFailed, bool hasCues) const;
    // For a draft being typed only Cancel; else split at the cursor or the playhead, merge with the
    // next caption and delete, each enabled only while it can be done now.
    std::vector<InspectorCaptionAction> captionActions(const Uuid& id, bool isDraft) const;
    // Runs the operation; a failure's message goes to the status card and changes nothing else.
    void runCaptionAction(const CaptionOperation&) const;
    // Opens a new caption draft where the preview is now and asks for typing in it.
    void addCaptionAtPlayhead() const;
    // The pending card's choices, each after the pending text is in: drop the new captions, or put them
    // in place at once when no caption was edited by hand (when the card was made or now), else ask.
    void keepCurrent() const;
    void useNew(bool hadEdits) const;

private:
    // Caption generation is preparing, recognising or cancelling.
    bool isBusy(const EditorViewModel&) const;
    // Not busy and no input-method text being composed.
    bool isEditable(const EditorViewModel&) const;
    void showError(EditorViewModel&, const std::string& message) const;

    Collaborators m_with;
};

}
