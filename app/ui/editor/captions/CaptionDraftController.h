#pragma once

#include "app/model/captions/TranscriptCaption.h"
#include "platform/uuid/Uuid.h"

#include <functional>
#include <optional>
#include <string>

namespace kestrovane {

class EditorViewModel;
class TranscriptDocument;

// The one text draft of the captions tab: what the selected caption's field shows. It follows the
// selection, writes each keystroke through to the editor, is committed before anything else touches
// the captions, is refreshed from the document while nothing was typed, and is dropped once its
// recognition was replaced. Main thread only.
class CaptionDraftController {
public:
    struct TextDraft {
        Uuid captionID;
        Uuid recognitionID;
        // The caption text known to be stored.
        std::string originalText;
        std::string text;
        bool isUnchanged() const { return text == originalText; }
        bool operator==(const TextDraft&) const = default;
    };
    // A row's two-way text: reading gives the draft's text for the selected caption, the caption's
    // text otherwise; each write reaches the document at once, and a write for an older recognition is
    // ignored.
    struct TextBinding {
        std::function<std::string()> read;
        std::function<void(const std::string&)> write;
    };

    explicit CaptionDraftController(EditorViewModel&);

    const std::optional<TextDraft>& textDraft() const { return m_draft; }
    void clear() { m_draft.reset(); }

    void synchronizeSelectedDraft();
    void refreshUnchangedDraft();
    // False only when the pending caption input could not be finished; the draft stays then.
    bool commitTextDraft(const std::optional<Uuid>& matching, const std::optional<Uuid>& recognitionID, bool flushComposition);
    void restoreDraftFromDocument(const TextDraft&);
    TextBinding textBinding(const TranscriptCaption&, const TranscriptDocument&);

private:
    std::optional<Uuid> currentRecognitionID() const;
    const TranscriptCaption* caption(const Uuid& id) const;

    EditorViewModel& m_viewModel;
    std::optional<TextDraft> m_draft;
};

}
