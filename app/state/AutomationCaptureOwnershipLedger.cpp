#include "app/state/AutomationCaptureOwnershipLedger.h"

#include <algorithm>

namespace kestrovane {

void AutomationCaptureOwnershipLedger::evictOldestEntry()
{
    const auto oldest = std::min_element(entries.begin(), entries.end(),
        [](const auto& left, const auto& right) { return left.second.createdAt < right.second.createdAt; });
    if (oldest != entries.end())
        entries.erase(oldest);
}

AutomationCaptureOwnershipLedger& AutomationCaptureOwnershipLedger::shared()
{
    static AutomationCaptureOwnershipLedger ledger;
    return ledger;
}

}
