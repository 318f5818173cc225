#include "app/automation/consent/AutomationAgentSessionConsentPrompter.h"

#include "platform/text/Localizer.h"

#include <ctime>

namespace kestrovane {

namespace {

using Result = AutomationAgentSessionConsentResult;
using Resolution = AutomationAgentSessionConsentGate::Resolution;

Result resultOf(Resolution resolution)
{
    switch (resolution) {
    case Resolution::allowed:
        return Result::allowed;
    case Resolution::denied:
        return Result::denied;
    case Resolution::timedOut:
        return Result::timedOut;
    }
    return Result::denied;
}

}

struct AutomationAgentSessionConsentPrompter::PendingPrompt {
    AutomationAgentSessionIdentity identity;
    AutomationAgentSessionConsentGate::PromptToken token;
    // Held strongly: the answer is recorded in the gate that asked, even if its server has moved on.
    std::shared_ptr<AutomationAgentSessionConsentGate> gate;
    std::optional<Presentation> presentation;
    std::optional<MainExecutor::Scheduled> timeoutTask;
};

AutomationAgentSessionConsentPrompter::AutomationAgentSessionConsentPrompter(std::uint64_t promptTimeoutNanoseconds,
    int maximumPendingSessions, PresentPrompt presentPrompt, Services services)
    : m_promptTimeoutNanoseconds(promptTimeoutNanoseconds)
    , m_maximumPendingSessions(maximumPendingSessions)
    , m_presentPrompt(std::move(presentPrompt))
    , m_services(std::move(services))
    , m_self(std::make_shared<AutomationAgentSessionConsentPrompter*>(this))
{
}

AutomationAgentSessionConsentPrompter::~AutomationAgentSessionConsentPrompter()
{
    for (const auto& [identity, prompt] : m_pending) {
        if (prompt->timeoutTask)
            prompt->timeoutTask->cancel();
    }
}

AutomationAgentSessionConsentPrompter& AutomationAgentSessionConsentPrompter::shared()
{
    // Made on first use and never released: completions and time-outs may outlive any owner.
    static auto* prompter = new AutomationAgentSessionConsentPrompter(60'000'000'000, 1, {}, { .mainExecutor = MainExecutor::shared() });
    return *prompter;
}

void AutomationAgentSessionConsentPrompter::setPresentPrompt(PresentPrompt presentPrompt)
{
    m_presentPrompt = std::move(presentPrompt);
}

std::uint64_t AutomationAgentSessionConsentPrompter::monotonicUptimeNanoseconds()
{
    timespec now {};
    ::clock_gettime(CLOCK_MONOTONIC, &now);
    return static_cast<std::uint64_t>(now.tv_sec) * 1'000'000'000u + static_cast<std::uint64_t>(now.tv_nsec);
}

const Localizer& AutomationAgentSessionConsentPrompter::localizer() const
{
    return m_services.localizer ? *m_services.localizer : Localizer::shared();
}

Result AutomationAgentSessionConsentPrompter::requestConsent(const AutomationAgentSessionIdentity& identity,
    const std::shared_ptr<AutomationAgentSessionConsentGate>& gate)
{
    const auto admission = gate->admission(identity, m_services.uptimeNanoseconds());
    const auto* token = admission.promptToken();
    if (!token)
        return resultOf(std::get<Resolution>(admission.value));
    if (m_pending.contains(token->identity))
        return Result::pending;
    if (m_pending.size() >= static_cast<std::size_t>(std::max(m_maximumPendingSessions, 0)))
        return Result::capacityReached;
    beginPrompt(identity, token->identity, *token, gate);
    return Result::required;
}

void AutomationAgentSessionConsentPrompter::beginPrompt(const AutomationAgentSessionIdentity& identity, const ConsentIdentity& consentIdentity,
    const AutomationAgentSessionConsentGate::PromptToken& token, const std::shared_ptr<AutomationAgentSessionConsentGate>& gate)
{
    const auto prompt = makePrompt(identity, localizer());
    auto pending = std::make_shared<PendingPrompt>(PendingPrompt { identity, token, gate, std::nullopt, std::nullopt });
    m_pending.insert_or_assign(consentIdentity, pending);

    std::weak_ptr<AutomationAgentSessionConsentPrompter*> weakSelf = m_self;
    auto completion = [weakSelf, consentIdentity](Prompt::ModalResponse response) {
        if (const auto self = weakSelf.lock())
            (*self)->resolve(consentIdentity, response == Prompt::allowResponse ? Resolution::allowed : Resolution::denied, false);
    };
    Presentation presentation = m_presentPrompt ? m_presentPrompt(prompt, std::move(completion)) : Presentation {};

    // The presenter may have had its answer before it returned: then nothing may stay on screen and no
    // time-out may start for a prompt that is already resolved.
    const auto entry = m_pending.find(consentIdentity);
    if (entry == m_pending.end() || entry->second != pending) {
        if (presentation.finish)
            presentation.finish(false);
        return;
    }
    pending->presentation = std::move(presentation);
    startTimeout(*pending, consentIdentity);
}

void AutomationAgentSessionConsentPrompter::startTimeout(PendingPrompt& pending, const ConsentIdentity& consentIdentity)
{
    std::weak_ptr<AutomationAgentSessionConsentPrompter*> weakSelf = m_self;
    pending.timeoutTask = m_services.mainExecutor.postAfter(static_cast<double>(m_promptTimeoutNanoseconds) / 1e9, [weakSelf, consentIdentity] {
        if (const auto self = weakSelf.lock())
            (*self)->resolve(consentIdentity, Resolution::timedOut, true);
    });
}

// A late answer, a late time-out or a second answer finds no entry and does nothing.
void AutomationAgentSessionConsentPrompter::resolve(const ConsentIdentity& consentIdentity, std::optional<Resolution> resolution,
    bool dismissIfNeeded)
{
    const auto entry = m_pending.find(consentIdentity);
    if (entry == m_pending.end())
        return;
    const auto pending = entry->second;
    m_pending.erase(entry);
    if (pending->timeoutTask)
        pending->timeoutTask->cancel();
    if (resolution)
        pending->gate->complete(pending->token, *resolution, m_services.uptimeNanoseconds());
    if (pending->presentation && pending->presentation->finish)
        pending->presentation->finish(dismissIfNeeded);
}

void AutomationAgentSessionConsentPrompter::cancelAllPrompts()
{
    std::vector<ConsentIdentity> identities;
    for (const auto& [identity, prompt] : m_pending)
        identities.push_back(identity);
    for (const auto& identity : identities)
        resolve(identity, std::nullopt, true);
}

}
