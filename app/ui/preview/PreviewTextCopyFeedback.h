#pragma once

#include "app/screenshots/ScreenshotPreviewTextRecognitionCoordinator.h"
#include "platform/uuid/Uuid.h"

#include <functional>
#include <optional>
#include <string>

namespace kestrovane {

class Localizer;

// What the copy-text button of the preview cards shows: a spinner on the card whose text is being
// recognised (and the button disabled on every card meanwhile), then for a short time the copied,
// no-text or unreadable state of the card the outcome names. Main thread only.
class PreviewTextCopyFeedback {
public:
    // Runs the closure after the delay in seconds, on the main thread.
    using Scheduler = std::function<void(double delay, std::function<void()>)>;

    // How the copy-text button of one card looks.
    struct ButtonState {
        std::string systemName;
        bool isLoading = false;
        // Before the card's save state is added.
        bool isDisabled = false;
        std::string helpText;
        // The bubble under the button; none without one. While it shows the tooltip is suppressed.
        std::optional<std::string> bubble;

        bool operator==(const ButtonState&) const = default;
    };

    // How long an outcome stays on its card.
    static constexpr double outcomeDuration = 0.8;

    PreviewTextCopyFeedback(Scheduler, std::function<void()> onChange);

    // Whether a recognition runs for any card; a new request is ignored meanwhile.
    bool isRecognizing() const { return m_recognizingTextEntryID.has_value(); }
    // A copy-text request for the card: its spinner starts, earlier outcomes go.
    void beginRecognizing(const Uuid&);
    // The coordinator's outcome. The card no longer in the stack clears every state.
    void handle(const ScreenshotPreviewTextRecognitionOutcome&, bool entryIsInStack);
    ButtonState buttonState(const Uuid&, const Localizer&) const;

private:
    enum class Shown { copied, noText, unreadable };

    std::optional<Uuid> m_recognizingTextEntryID;
    std::optional<Uuid> m_outcomeEntryID;
    Shown m_shown = Shown::copied;
    std::optional<Uuid> m_token;
    Scheduler m_schedule;
    std::function<void()> m_onChange;
};

}
