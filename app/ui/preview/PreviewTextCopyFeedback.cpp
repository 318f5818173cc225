#include "app/ui/preview/PreviewTextCopyFeedback.h"

#include "platform/text/Localizer.h"

namespace kestrovane {

PreviewTextCopyFeedback::PreviewTextCopyFeedback(Scheduler schedule, std::function<void()> onChange)
    : m_schedule(std::move(schedule))
    , m_onChange(std::move(onChange))
{
}

void PreviewTextCopyFeedback::beginRecognizing(const Uuid& id)
{
    m_recognizingTextEntryID = id;
    m_outcomeEntryID.reset();
    m_token.reset();
    m_onChange();
}

void PreviewTextCopyFeedback::handle(const ScreenshotPreviewTextRecognitionOutcome& outcome, bool entryIsInStack)
{
    const auto id = Uuid::fromString(outcome.entryID);
    if (!id)
        return;
    // An outcome for a card that is not waiting matters only when it tells of a change the user sees.
    if (m_recognizingTextEntryID != *id && !outcome.copied && !outcome.textUnavailable)
        return;
    m_recognizingTextEntryID.reset();
    m_outcomeEntryID.reset();
    m_token.reset();
    if (entryIsInStack && (outcome.noTextFound || outcome.textUnavailable || outcome.copied)) {
        m_shown = outcome.noTextFound ? Shown::noText : outcome.textUnavailable ? Shown::unreadable : Shown::copied;
        m_outcomeEntryID = *id;
        const Uuid token = Uuid::random();
        m_token = token;
        m_schedule(outcomeDuration, [this, token] {
            if (m_token != token)
                return;
            m_token.reset();
            m_outcomeEntryID.reset();
            m_onChange();
        });
    }
    m_onChange();
}

PreviewTextCopyFeedback::ButtonState PreviewTextCopyFeedback::buttonState(const Uuid& id, const Localizer& localizer) const
{
    ButtonState state {
        .systemName = "text.viewfinder",
        .isLoading = m_recognizingTextEntryID == id,
        .isDisabled = isRecognizing(),
        .helpText = localizer.localizedString("Copy text"),
    };
    if (m_outcomeEntryID != id)
        return state;
    switch (m_shown) {
    case Shown::copied:
        state.systemName = "checkmark";
        break;
    case Shown::noText:
        state.helpText = localizer.localizedString("No text found in screenshot");
        state.bubble = localizer.localizedString("No text");
        break;
    case Shown::unreadable:
        state.helpText = localizer.localizedString("Couldn’t read text");
        state.bubble = state.helpText;
        break;
    }
    return state;
}

}
