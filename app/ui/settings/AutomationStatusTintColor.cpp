#include "app/ui/settings/AutomationStatusTintColor.h"

#include "app/ui/kit/DesignSystem/DSColors.h"

#include <algorithm>
#include <iterator>
#include <utility>

namespace kestrovane {

namespace {

using AutomationSettingsSection::StatusTint;
using DS::Colors::System;

constexpr std::pair<StatusTint, System> colors[] = {
    { StatusTint::secondaryLabel, System::secondaryLabel },
    { StatusTint::tertiaryLabel, System::tertiaryLabel },
    { StatusTint::orange, System::orange },
    { StatusTint::red, System::red },
};

}

QColor automationStatusTintColor(StatusTint tint)
{
    const auto* found = std::find_if(std::begin(colors), std::end(colors), [tint](const auto& entry) { return entry.first == tint; });
    return DS::Colors::resolved(found != std::end(colors) ? found->second : System::secondaryLabel);
}

}
