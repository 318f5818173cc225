#include "app/ui/editor/captions/CaptionStatusStack.h"

#include "app/ui/editor/captions/CaptionGenerationStage.h"
#include "app/ui/editor/captions/InspectorCaptionAudioRetry.h"
#include "app/ui/editor/captions/PendingCaptionsCard.h"
#include "app/ui/kit/DesignSystem/Components/CaptionProgressRow.h"
#include "app/ui/kit/DesignSystem/Components/DSInlineMessage.h"
#include "app/ui/kit/Utilities/LocalizedText.h"

#include <QBoxLayout>

namespace kestrovane {

namespace {

bool sameShown(const CaptionStatusInputs& a, const CaptionStatusInputs& b)
{
    return a.phase == b.phase && a.progress == b.progress && a.errorMessage == b.errorMessage && a.hasAudioReadError == b.hasAudioReadError
        && a.hasPendingRecognition == b.hasPendingRecognition && a.hasUncaptionedKeptAudio == b.hasUncaptionedKeptAudio
        && a.mappingFailed == b.mappingFailed && a.estimatedCueCount == b.estimatedCueCount
        && a.hasManualEdits == b.hasManualEdits && a.subtitleExportMessage == b.subtitleExportMessage && a.hasCaptions == b.hasCaptions && a.hasCaptionDraft == b.hasCaptionDraft;
}

// Texts from the session are shown as they are; the tab's own are localized.
QWidget* notice(const QString& message, const char* icon, DS::Tone tone, const char* identifier = nullptr)
{
    auto* made = new DSInlineMessage(message, icon, tone);
    if (identifier)
        made->setObjectName(identifier);
    return made;
}

}

CaptionStatusStack::CaptionStatusStack(Actions actions, QWidget* parent)
    : QWidget(parent)
    , m_actions(std::move(actions))
    , m_column(new QVBoxLayout(this))
{
    m_column->setContentsMargins(0, 0, 0, 0);
    m_column->setSpacing(spacing);
}

void CaptionStatusStack::setInputs(const CaptionStatusInputs& inputs)
{
    if (m_inputs && sameShown(*m_inputs, inputs))
        return;
    m_inputs = inputs;
    rebuild();
}

void CaptionStatusStack::rebuild()
{
    while (auto* item = m_column->takeAt(0)) {
        delete item->widget();
        delete item;
    }
    const auto& inputs = *m_inputs;
    m_slots = captionStatusSlots(inputs);
    using Slot = CaptionStatusSlot;
    for (const auto slot : m_slots) {
        QWidget* shown = nullptr;
        switch (slot) {
        case Slot::progress:
            shown = new CaptionProgressRow({ localizedText(captionGenerationLabel(inputs.phase)), inputs.progress,
                inputs.phase == TranscriptEditorSession::Phase::cancelling, m_actions.onCancelGeneration, "inspectorCaptions_cancel" });
            shown->setObjectName("inspectorCaptions_progress");
            break;
        case Slot::audioRetry:
            shown = new InspectorCaptionAudioRetry(m_actions.onRetryAudio);
            break;
        case Slot::error:
            shown = notice(QString::fromStdString(*inputs.errorMessage), "exclamationmark.circle", DS::Tone::warning, "inspectorCaptions_error");
            break;
        case Slot::pendingResult:
            shown = new PendingCaptionsCard({ m_actions.onKeepCurrent, m_actions.onUseNew }, inputs.hasManualEdits,
                inputs.phase == TranscriptEditorSession::Phase::idle);
            break;
        case Slot::uncovered:
            shown = notice(localizedText("Part of the video has no captions. Generate Again includes it."), "info.circle", DS::Tone::neutral,
                "inspectorCaptions_uncovered");
            break;
        case Slot::timingUnmatched:
            shown = notice(localizedText("Timing couldn't be matched to this edit."), "exclamationmark.circle", DS::Tone::warning);
            break;
        case Slot::estimated:
            shown = notice(QString::fromStdString(cutWarningMessage(inputs.estimatedCueCount)), "info.circle", DS::Tone::neutral,
                "inspectorCaptions_estimated");
            break;
        case Slot::exportFeedback:
            shown = notice(QString::fromStdString(*inputs.subtitleExportMessage), "checkmark.circle", DS::Tone::neutral,
                "inspectorCaptions_exportFeedback");
            break;
        case Slot::noCaptions:
            shown = notice(localizedText("No captions yet. Add a caption at the playhead."), "info.circle.fill", DS::Tone::neutral);
            break;
        }
        if (shown)
            m_column->addWidget(shown);
    }
}

}
