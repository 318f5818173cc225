#pragma once

#include "app/model/captions/TranscriptCaptionCue.h"
#include "platform/uuid/Uuid.h"

#include <cstdint>
#include <optional>

namespace kestrovane {

class CaptionDraftController;
class EditorViewModel;

// Which caption the captions tab selects and whose text field takes the keyboard focus: a click on a
// row selects it (committing the draft first), a click asking to edit also raises a focus request,
// and Tab or Shift-Tab move the editing to the neighbouring caption without wrapping around. A focus
// request is the target's id and a counter raised for every request. Main thread only.
class CaptionFocusController {
public:
    CaptionFocusController(EditorViewModel&, CaptionDraftController&);

    // True when the caption is the selection afterwards.
    bool selectRow(const Uuid& captionID, const std::optional<TranscriptCaptionCue::ID>& cueID);
    void requestTextFocus(const Uuid& captionID, const std::optional<TranscriptCaptionCue::ID>& cueID);
    // True when the focus moved.
    bool moveTextFocus(const Uuid& from, int direction);

    void raiseFocusRequest(const Uuid& captionID);
    void clearFocusRequest() { m_textFocusCaptionID.reset(); }
    const std::optional<Uuid>& textFocusCaptionID() const { return m_textFocusCaptionID; }
    std::int64_t textFocusRequestID() const { return m_textFocusRequestID; }

private:
    bool isGenerating() const;

    EditorViewModel& m_viewModel;
    CaptionDraftController& m_drafts;
    std::optional<Uuid> m_textFocusCaptionID;
    std::int64_t m_textFocusRequestID = 0;
};

}
