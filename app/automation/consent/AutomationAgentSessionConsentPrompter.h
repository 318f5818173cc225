#pragma once

#include "app/automation/consent/AutomationAgentSessionConsentGate.h"
#include "app/automation/consent/AutomationAgentSessionConsentPrompt.h"
#include "app/automation/consent/AutomationAgentSessionConsentResult.h"
#include "platform/exec/MainExecutor.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <unordered_map>

namespace kestrovane {

class Localizer;

// Turns a gate admission into an immediate consent result, raising at most the allowed number of
// prompts at once (one, in the shared prompter), and records the user's answer or the prompt's
// time-out in the gate. Never waits for the user: the agent retries its request once it is answered.
// Main thread only.
class AutomationAgentSessionConsentPrompter {
public:
    using Prompt = AutomationAgentSessionConsentPrompt;
    using Completion = std::function<void(Prompt::ModalResponse)>;

    // A prompt on screen. finish takes it off the screen (its flag: whether it still has to be
    // dismissed); the prompter calls it exactly once per presented prompt.
    struct Presentation {
        std::function<void(bool dismissIfNeeded)> finish;
    };

    // Shows a prompt. It may call the completion before it returns.
    using PresentPrompt = std::function<Presentation(const Prompt&, Completion)>;

    struct Services {
        MainExecutor& mainExecutor;
        // Nanoseconds of uptime that stop during suspend: CLOCK_MONOTONIC.
        std::function<std::uint64_t()> uptimeNanoseconds = monotonicUptimeNanoseconds;
        const Localizer* localizer = nullptr; // The shared lookup when none.
    };

    AutomationAgentSessionConsentPrompter(std::uint64_t promptTimeoutNanoseconds, int maximumPendingSessions, PresentPrompt, Services);
    ~AutomationAgentSessionConsentPrompter();
    AutomationAgentSessionConsentPrompter(const AutomationAgentSessionConsentPrompter&) = delete;
    AutomationAgentSessionConsentPrompter& operator=(const AutomationAgentSessionConsentPrompter&) = delete;

    // 60 seconds, one prompt at a time, on the application's main executor. It shows nothing until the
    // application installs its panel as the presenter.
    static AutomationAgentSessionConsentPrompter& shared();
    void setPresentPrompt(PresentPrompt);

    AutomationAgentSessionConsentResult requestConsent(const AutomationAgentSessionIdentity&, const std::shared_ptr<AutomationAgentSessionConsentGate>&);
    // Dismisses every open prompt and records nothing, so their sessions are asked again.
    void cancelAllPrompts();

    static Prompt makePrompt(const AutomationAgentSessionIdentity&, const Localizer&);

    static std::uint64_t monotonicUptimeNanoseconds();

private:
    struct PendingPrompt;
    using ConsentIdentity = AutomationAgentConsentIdentity;
    using Resolution = AutomationAgentSessionConsentGate::Resolution;

    static Prompt::Launcher launcherPresentation(const AutomationAgentSessionIdentity&);

    void beginPrompt(const AutomationAgentSessionIdentity&, const ConsentIdentity&, const AutomationAgentSessionConsentGate::PromptToken&,
        const std::shared_ptr<AutomationAgentSessionConsentGate>&);
    void startTimeout(PendingPrompt&, const ConsentIdentity&);
    void resolve(const ConsentIdentity&, std::optional<Resolution>, bool dismissIfNeeded);
    const Localizer& localizer() const;

    std::uint64_t m_promptTimeoutNanoseconds;
    int m_maximumPendingSessions;
    PresentPrompt m_presentPrompt;
    Services m_services;
    std::unordered_map<ConsentIdentity, std::shared_ptr<PendingPrompt>> m_pending;
    // What the completions and time-outs hold: they do nothing once the prompter is gone.
    std::shared_ptr<AutomationAgentSessionConsentPrompter*> m_self;
};

}
