#include "app/automation/consent/AutomationAgentSessionConsentPrompt.h"

#include "platform/text/Localizer.h"

namespace kestrovane {

namespace {

using Prompt = AutomationAgentSessionConsentPrompt;

std::string buttonTitle(const Prompt& prompt, std::size_t index, std::string_view fallback, const Localizer& localizer)
{
    return index < prompt.buttonTitles.size() ? prompt.buttonTitles[index] : localizer.localizedString(fallback);
}

struct WarningOf {
    const Localizer& localizer;

    std::optional<Prompt::LauncherWarning> operator()(const Prompt::Verified&) const { return std::nullopt; }

    std::optional<Prompt::LauncherWarning> operator()(const Prompt::UnrecognizedSigned& launcher) const
    {
        return Prompt::LauncherWarning {
            .title = fillPlaceholders(localizer.localizedString("Unrecognized signed launcher: %@"), { launcher.displayName }),
            .detail = localizer.localizedString("A verified installation does not mean Kestrovane trusts this app."),
            .identification = launcher.signingIdentifier + " \u00B7 Team ID " + launcher.teamIdentifier + "\n" + launcher.path,
        };
    }

    std::optional<Prompt::LauncherWarning> operator()(const Prompt::Unverified& launcher) const
    {
        return Prompt::LauncherWarning {
            .title = fillPlaceholders(localizer.localizedString("Unverified launcher: %@"), { launcher.displayName }),
            .detail = std::nullopt,
            .identification = launcher.path,
        };
    }
};

}

std::string Prompt::denyButtonTitle(const Localizer& localizer) const
{
    return buttonTitle(*this, 0, denyButtonText, localizer);
}

std::string Prompt::allowButtonTitle(const Localizer& localizer) const
{
    return buttonTitle(*this, 1, allowButtonText, localizer);
}

std::optional<Prompt::LauncherWarning> Prompt::launcherWarning(const Localizer& localizer) const
{
    return std::visit(WarningOf { localizer }, launcher);
}

}
