#include "app/setup/settings/AutomationSettingsSection.h"

#include <algorithm>

namespace kestrovane::AutomationSettingsSection {

namespace {

template<class... Ts>
struct Overloaded : Ts... {
    using Ts::operator()...;
};
template<class... Ts>
Overloaded(Ts...) -> Overloaded<Ts...>;

struct TitleAndTint {
    std::string title;
    StatusTint tint;
};

bool isRegistered(const AgentRegistration& registration)
{
    return std::holds_alternative<AgentRegistrationState::Registered>(registration.state.value);
}

bool needsAttention(const AgentRegistration& registration) { return registration.state.needsAttention(); }

TitleAndTint completedSetupTitle(const CompletedSetup& setup)
{
    const auto& registrations = setup.registrations;
    if (std::ranges::any_of(registrations, needsAttention))
        return { "Needs attention", StatusTint::orange };
    if (std::ranges::any_of(registrations, isRegistered))
        return { "Registered", StatusTint::secondaryLabel };
    return { "Installed", StatusTint::secondaryLabel };
}

bool removalIsClean(const AutomationCodingAgentSetupRemoval::Summary& summary)
{
    return summary.runtimeRevoked
        && std::ranges::all_of(summary.disconnections.results, [](const auto& result) { return result.status.isClean(); })
        && summary.artifacts
        && summary.artifacts->outcome.kind() == AutomationSetupInstaller::RemovalOutcome::Kind::removed;
}

TitleAndTint titleAndTint(const SetupStatus& status)
{
    using namespace SetupCase;
    return std::visit(Overloaded {
                          [](const Registering&) -> TitleAndTint { return { "Registering…", StatusTint::secondaryLabel }; },
                          [](const Done& done) { return completedSetupTitle(done.setup); },
                          [](const Residue& residue) -> TitleAndTint {
                              return { residue.reviewPaths.empty() ? "Partially set up" : "Review required", StatusTint::orange };
                          },
                          [](const Removing&) -> TitleAndTint { return { "Removing…", StatusTint::secondaryLabel }; },
                          [](const RemovalDone& done) -> TitleAndTint {
                              if (removalIsClean(done.summary))
                                  return { "Not set up", StatusTint::secondaryLabel };
                              return { "Needs attention", StatusTint::orange };
                          },
                          [](const RemovalFailed&) -> TitleAndTint { return { "Couldn’t remove", StatusTint::red }; },
                          [](const NeedsConfirmation&) -> TitleAndTint { return { "Needs confirmation", StatusTint::orange }; },
                          [](const Failed&) -> TitleAndTint { return { "Couldn’t set up", StatusTint::red }; },
                          // A file that could not be read is for the person to act on, though nothing is set up.
                          [](const Idle& idle) -> TitleAndTint {
                              return { "Not set up", idle.unreadable.empty() ? StatusTint::tertiaryLabel : StatusTint::orange };
                          },
                          [](const Checking&) -> TitleAndTint { return { "Checking…", StatusTint::secondaryLabel }; },
                      },
        status);
}

}

bool AgentRegistrationState::needsAttention() const
{
    return !std::holds_alternative<Registered>(value) && !std::holds_alternative<Unavailable>(value);
}

std::string rowStateTitle(const SetupStatus& status) { return titleAndTint(status).title; }

StatusTint statusTint(const SetupStatus& status) { return titleAndTint(status).tint; }

std::string buttonTitle(const SetupStatus& status)
{
    if (isSetupInProgress(status))
        return "Working…";
    if (std::holds_alternative<SetupCase::Done>(status))
        return "Check again";
    if (std::holds_alternative<SetupCase::NeedsConfirmation>(status))
        return "Replace and set up";
    return "Set up";
}

bool isSetupInProgress(const SetupStatus& status)
{
    return std::holds_alternative<SetupCase::Registering>(status) || std::holds_alternative<SetupCase::Removing>(status)
        || std::holds_alternative<SetupCase::Checking>(status);
}

bool canOfferRemoval(const SetupStatus& status)
{
    using namespace SetupCase;
    if (const auto* done = std::get_if<RemovalDone>(&status))
        return done->hasResidue;
    return std::holds_alternative<Done>(status) || std::holds_alternative<Residue>(status)
        || std::holds_alternative<RemovalFailed>(status);
}

bool showsCompletedCheckMark(const SetupStatus& status)
{
    const auto* done = std::get_if<SetupCase::Done>(&status);
    if (!done)
        return false;
    const auto& registrations = done->setup.registrations;
    return std::ranges::any_of(registrations, isRegistered) && std::ranges::none_of(registrations, needsAttention);
}

}
