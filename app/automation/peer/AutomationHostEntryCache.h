#pragma once

#include "app/automation/peer/identity/AutomationRememberedAnswers.h"
#include "app/automation/peer/identity/AutomationRunningProgramInstance.h"

#include <compare>
#include <optional>
#include <string>

namespace kestrovane {

// A host process instance (AutomationRunningProgramInstance) and the canonical path of what it runs.
struct AutomationHostEntryKey {
    AutomationRunningProgramInstance instance;
    std::string executablePath;

    auto operator<=>(const AutomationHostEntryKey&) const = default;
};

// Which desktop entry launches a host process, or that none does, kept for the host process instance.
// Looking for it reads every entry of the applications folders and looks their programs up in PATH
// (about 0.9 ms a call on a desktop of 200 entries), and the host of one agent session is the same
// process on every call.
//
// Why this stays sound: only the search is skipped, never a check. An entry found is read again at its
// path on every call and must still launch the very executable, and its static check stays keyed by the
// entry's and the executable's files (AutomationHostBundleVerificationCache); the key names one process
// running one unchanged, settled file, so another process, or one that runs another program, is looked
// for afresh. What a kept answer can miss is an entry added since: one found earlier in the search
// order, or the first one for a host that had none. The host then keeps the name it was shown under, as
// the process it was shown for, and it lets nothing in: every host is the same step of the ancestry
// whether its entry is verified or not. An entry found is kept 300 s of uptime, none found 10 s.
class AutomationHostEntryCache : public AutomationRememberedAnswers<AutomationHostEntryKey, std::optional<std::string>> {
public:
    static constexpr std::uint64_t foundLifetimeNanoseconds = 300'000'000'000ull;
    static constexpr std::uint64_t noneFoundLifetimeNanoseconds = 10'000'000'000ull;
    static constexpr std::size_t capacity = 32;

    AutomationHostEntryCache()
        : AutomationRememberedAnswers(capacity, foundLifetimeNanoseconds, noneFoundLifetimeNanoseconds)
    {
    }

    static AutomationHostEntryCache& shared()
    {
        static AutomationHostEntryCache cache;
        return cache;
    }
};

}
