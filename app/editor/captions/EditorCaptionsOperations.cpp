#include "app/editor/captions/EditorCaptions.h"

#include "app/editor/core/EditorCore.h"
#include "app/editor/captions/TranscriptEditorSession.h"
#include "app/model/captions/CaptionAudioPosition.h"
#include "app/model/captions/CaptionTextProjection.h"
#include "app/model/captions/CaptionTimelineMapper.h"
#include "app/model/captions/TextBoundaryProviding.h"
#include "app/model/captions/TranscriptError.h"
#include "platform/text/GraphemeCount.h"
#include "platform/text/Localizer.h"

#include <algorithm>
#include <string_view>

namespace kestrovane {

namespace {

using Kind = CaptionOperationError::Kind;

// A new caption asks for this much audio and takes less only where the uncut audio ends sooner.
constexpr double insertedCaptionDuration = 2.0;

const TranscriptCaption* findCaption(const TranscriptDocument& transcript, const Uuid& id)
{
    const auto& captions = transcript.captions();
    const auto found = std::ranges::find_if(captions, [&](const TranscriptCaption& caption) { return caption.id == id; });
    return found == captions.end() ? nullptr : &*found;
}

// A value made from the operation's own input that the layers below refuse: the caption cannot be saved
// as asked.
template<typename Make>
auto captionValue(Make&& make)
{
    try {
        return make();
    } catch (const TranscriptError&) {
        throw CaptionOperationError(Kind::invalidCaption);
    }
}

// Runs one case on the copy of the transcript and hands the changed copy over as one named step.
class CaptionOperationStep {
public:
    CaptionOperationStep(EditorCaptions& editor, TranscriptDocument& copy)
        : m_editor(editor)
        , m_copy(copy)
    {
    }

    CaptionChangeResult operator()(const CaptionOperation::Split& split)
    {
        const Uuid secondID = m_copy.splitCaption(split.id, split.offset, split.audioTime, Uuid::random());
        return handOver("Split Caption", secondID, { split.id }, { secondID });
    }

    // The caret counts only in the text it was placed in, byte for byte: text that merely looks the
    // same may cut elsewhere.
    CaptionChangeResult operator()(const CaptionOperation::SplitAtCaret& split)
    {
        const auto& caret = split.caret;
        const TranscriptCaption* caption = findCaption(m_copy, caret.captionID);
        if (caret.recognitionID != m_copy.recognition().id() || !caption || caption->text != caret.text)
            throw CaptionOperationError(Kind::staleCaption);
        const Uuid secondID = m_copy.splitCaption(caret.captionID, caret.offset, std::nullopt, Uuid::random());
        return handOver("Split Caption", secondID, { caret.captionID }, { secondID });
    }

    CaptionChangeResult operator()(const CaptionOperation::SplitAtPlayhead& split)
    {
        const TranscriptCaption* caption = findCaption(m_copy, split.id);
        if (!caption)
            throw CaptionOperationError(Kind::unknownCaption);
        const double time = m_editor.captionAudioPosition(split.displayTime).time;
        const double start = caption->audioRange.start();
        if (!(start < time && time < caption->audioRange.end()))
            throw CaptionOperationError(Kind::invalidTime);
        // The text spoken before the playhead decides how many characters go into the first part.
        const CaptionTextProjection projection(*caption, NaturalLanguageTextBoundaryProvider());
        const auto spoken = captionValue([&] { return TranscriptTimeRange(start, time); });
        const auto offset = static_cast<std::int64_t>(graphemeCount(projection.text(spoken)));
        const Uuid secondID = m_copy.splitCaption(split.id, CaptionTextOffset { offset }, time, Uuid::random());
        return handOver("Split Caption", secondID, { split.id }, { secondID });
    }

    CaptionChangeResult operator()(const CaptionOperation::Merge& merge)
    {
        // Read before the merge removes it; the merge itself refuses a last or unknown caption.
        const auto& captions = m_copy.captions();
        const auto found = std::ranges::find_if(captions, [&](const TranscriptCaption& caption) { return caption.id == merge.id; });
        const std::optional<Uuid> nextID = found != captions.end() && found + 1 != captions.end()
            ? std::optional((found + 1)->id)
            : std::nullopt;
        const Uuid mergedID = m_copy.mergeCaptionWithNext(merge.id);
        return handOver("Merge Captions", mergedID, { merge.id, *nextID }, {});
    }

    CaptionChangeResult operator()(const CaptionOperation::Delete& remove)
    {
        const std::optional<Uuid> next = m_copy.deleteCaption(remove.id);
        return handOver("Delete Caption", next, { remove.id }, {});
    }

    CaptionChangeResult operator()(const CaptionOperation::Add& add)
    {
        const TranscriptTimeRange range = m_editor.captionInsertionRange(add.atDisplay);
        const Uuid id = m_copy.addCaption(add.text, range, Uuid::random());
        return handOver("Add Caption", id, {}, { id });
    }

    CaptionChangeResult operator()(const CaptionOperation::SetText& set)
    {
        m_copy.replaceCaption(m_copy.caption(set.id).replacingText(set.text));
        return handOver("Captions", set.id, { set.id }, {});
    }

    CaptionChangeResult operator()(const CaptionOperation::SetTiming& set)
    {
        m_copy.replaceCaption(m_copy.caption(set.id).replacingTiming(set.audioRange));
        return handOver("Captions", set.id, { set.id }, {});
    }

    CaptionChangeResult operator()(const CaptionOperation::AddAudio& add)
    {
        const Uuid id = m_copy.addCaption(add.text, add.audioRange, Uuid::random());
        return handOver("Add Caption", id, {}, { id });
    }

    CaptionChangeResult operator()(const CaptionOperation::Show& show)
    {
        const bool changed = m_editor.applyCaptionsEnabled(show.enabled);
        return CaptionChangeResult(changed, *m_editor.transcriptSession().selectedCaptionID);
    }

    CaptionChangeResult operator()(const CaptionOperation::AcceptPending& accept)
    {
        try {
            m_copy.acceptPendingRecognition(accept.replaceManualEdits);
        } catch (const TranscriptError& error) {
            const bool needsReview = error.kind() == TranscriptError::Kind::manualEditsRequireReview && !accept.replaceManualEdits;
            throw CaptionOperationError(needsReview ? Kind::manualEditsRequireReview : Kind::invalidCaption);
        }
        const auto& captions = m_copy.captions();
        return handOver("Captions", captions.empty() ? std::nullopt : std::optional(captions.front().id), {}, {});
    }

    CaptionChangeResult operator()(const CaptionOperation::DiscardPending&)
    {
        m_copy.discardPendingRecognition();
        return handOver("Captions", *m_editor.transcriptSession().selectedCaptionID, {}, {});
    }

private:
    CaptionChangeResult handOver(std::string_view actionName, std::optional<Uuid> captionToSelect, std::vector<Uuid> affected,
        std::vector<Uuid> created)
    {
        const CaptionSelectionSnapshot selection { m_copy.recognition().id(), std::move(captionToSelect), std::nullopt };
        CaptionChangeResult result
            = m_editor.applyTranscriptChange(m_copy, Localizer::shared().localizedString(actionName), selection);
        result.affectedCaptionIDs = std::move(affected);
        result.createdCaptionIDs = std::move(created);
        return result;
    }

    EditorCaptions& m_editor;
    TranscriptDocument& m_copy;
};

}

CaptionOperationResult EditorCaptions::performCaptionOperation(const CaptionOperation& operation)
{
    return captionOperationResult<CaptionOperationResult>([&] {
        prepareCaptionOperation(operation);
        TranscriptDocument copy = *m_core.project->transcript;
        return std::visit(CaptionOperationStep(*this, copy), operation.value);
    });
}

// The pending edits are committed between the two looks at the transcript and the phase: committing
// them runs other code, which may have replaced the recognition or started a generation meanwhile.
void EditorCaptions::prepareCaptionOperation(const std::optional<CaptionOperation>& operation)
{
    validateCaptionOperationBinding(operation);
    if (!m_core.project->transcript)
        throw CaptionOperationError(Kind::noTranscript);
    const Uuid recognitionID = m_core.project->transcript->recognition().id();
    if (isCaptionGenerationBusy())
        throw CaptionOperationError(Kind::busy);
    if (m_session->hasMarkedCaptionText)
        throw CaptionOperationError(Kind::unfinishedInput);
    if (!m_core.pendingEditRegistry().commitAll(EditorPendingEditRegistry::Reason::command))
        throw CaptionOperationError(Kind::unfinishedInput);
    if (!m_core.project->transcript || m_core.project->transcript->recognition().id() != recognitionID)
        throw CaptionOperationError(Kind::staleCaption);
    if (isCaptionGenerationBusy())
        throw CaptionOperationError(Kind::busy);
    validateCaptionOperationBinding(operation);
}

void EditorCaptions::validateCaptionOperationBinding(const std::optional<CaptionOperation>& operation) const
{
    if (!operation)
        return;
    const auto& transcript = m_core.project->transcript;
    const auto isPending = [&](const Uuid& recognitionID) {
        return transcript && transcript->pendingRecognition() && transcript->pendingRecognition()->recognition().id() == recognitionID;
    };
    bool bound = true;
    if (const auto* accept = std::get_if<CaptionOperation::AcceptPending>(&operation->value))
        bound = isPending(accept->id);
    else if (const auto* discard = std::get_if<CaptionOperation::DiscardPending>(&operation->value))
        bound = isPending(discard->id);
    else if (const auto* add = std::get_if<CaptionOperation::AddAudio>(&operation->value))
        bound = transcript && transcript->recognition().id() == add->recognitionID;
    if (!bound)
        throw CaptionOperationError(Kind::staleCaption);
}

bool EditorCaptions::isCaptionGenerationBusy() const
{
    using Phase = TranscriptEditorSession::Phase;
    const Phase phase = *m_session->phase;
    return phase == Phase::preparing || phase == Phase::recognizing || phase == Phase::cancelling;
}

CaptionAudioPosition EditorCaptions::captionAudioPosition(double displayTime) const
{
    const auto position = CaptionTimelineMapper::audioPosition(displayTime, m_core.project->transcript->recognition().audioMap(), m_core.project->clips);
    if (!position)
        throw CaptionOperationError(Kind::noAudio);
    return *position;
}

TranscriptTimeRange EditorCaptions::captionInsertionRange(double atDisplay) const
{
    return captionAudioPosition(atDisplay).insertionRange(insertedCaptionDuration);
}

}
