#pragma once

#include "app/state/automation/session/AutomationSessionBinding.h"

#include <optional>

namespace kestrovane::test {

// What a session binding holds, as one value the tests compare.
struct AutomationSessionBindingValues {
    std::optional<Uuid> projectID;
    bool registrationPending = false;
    bool awaitingRecordingOutput = false;
    std::optional<Url> awaitedSourceURL;
    bool operator==(const AutomationSessionBindingValues&) const = default;
};

inline AutomationSessionBindingValues valuesOf(const AutomationSessionBinding& binding)
{
    return { binding.projectID(), binding.isProjectRegistrationPending(), binding.isAwaitingRecordingOutput(), binding.sourceURLAwaitingReplacement() };
}

inline const Uuid bindingProjectA = *Uuid::fromString("0A1B2C3D-0000-4000-8000-00000000000A");
inline const Uuid bindingProjectB = *Uuid::fromString("0A1B2C3D-0000-4000-8000-00000000000B");
inline const Uuid bindingProjectC = *Uuid::fromString("0A1B2C3D-0000-4000-8000-00000000000C");

}
