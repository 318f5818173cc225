#pragma once

#include "app/automation/server/AutomationServerRuntimeState.h"
#include "app/ui/kit/DesignSystem/DSColors.h"
#include "app/ui/kit/DesignSystem/DSTone.h"

#include <optional>
#include <string>

// What the "Allow local automation" row shows for the server's live state. Texts are the English
// localization keys.
namespace kestrovane::AutomationRuntimePresentation {

struct Notice {
    std::string icon;
    DS::Tone tone = DS::Tone::warning;
    bool operator==(const Notice&) const = default;
};

std::string automationRuntimeTitle(const AutomationServerRuntimeState&);
DS::Colors::System automationRuntimeTint(const AutomationServerRuntimeState&);
// None while the state needs no explanation.
std::optional<std::string> automationRuntimeDetail(const AutomationServerRuntimeState&);
// The look of the notice that carries the detail; none exactly when there is no detail.
std::optional<Notice> automationRuntimeNotice(const AutomationServerRuntimeState&);

}
