#include "app/setup/AppInstallPromptPolicy.h"

#include <limits>

namespace kestrovane {

using Classification = AppInstallLocation::Classification;

AppInstallPromptPolicy::OnboardingRequest AppInstallPromptPolicy::requestOnboarding(const Uuid& classificationToken)
{
    if (std::holds_alternative<Classifying>(phase) || std::holds_alternative<Presenting>(phase)) {
        onboardingPending = true;
        return Deferred {};
    }
    if (std::holds_alternative<Released>(phase))
        return Proceed {};
    if (hasShown) {
        phase = Released {};
        return Proceed {};
    }
    onboardingPending = true;
    phase = Classifying { classificationToken };
    return Deferred { { ClassifyEffect { classificationToken } } };
}

std::vector<AppInstallPromptPolicy::Effect> AppInstallPromptPolicy::classified(Classification classification, const Uuid& token)
{
    if (phase != Phase(Classifying { token }))
        return {};
    if (classification == Classification::diskImage || classification == Classification::translocated) {
        phase = Presenting { token };
        const auto reason = classification == Classification::diskImage ? PromptReason::diskImage : PromptReason::translocation;
        return { PresentEffect { token, reason } };
    }
    phase = Released {};
    if (!onboardingPending)
        return {};
    onboardingPending = false;
    return { ResumeOnboardingEffect {} };
}

std::vector<AppInstallPromptPolicy::Effect> AppInstallPromptPolicy::markPresented(const Uuid& token)
{
    if (phase != Phase(Presenting { token }) || hasShown)
        return {};
    hasShown = true;
    return { PersistShownEffect {} };
}

std::optional<AppInstallPromptPolicy::ManualUpdateToken> AppInstallPromptPolicy::beginManualUpdate()
{
    if (activeManualUpdate || nextManualSequence == std::numeric_limits<std::uint64_t>::max())
        return std::nullopt;
    activeManualUpdate = ManualUpdateToken { ++nextManualSequence };
    return activeManualUpdate;
}

std::vector<AppInstallPromptPolicy::Effect> AppInstallPromptPolicy::finishManualUpdate(const ManualUpdateToken& cycle,
    std::optional<UpdateFailure> failure, const Uuid& classificationToken)
{
    if (activeManualUpdate != cycle)
        return {};
    activeManualUpdate.reset();
    if (!failure || std::holds_alternative<Presenting>(phase))
        return {};
    phase = Classifying { classificationToken };
    return { ClassifyEffect { classificationToken } };
}

}
