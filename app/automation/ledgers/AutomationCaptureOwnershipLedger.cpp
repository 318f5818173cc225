#include "app/automation/ledgers/AutomationCaptureOwnershipLedger.h"

#include <algorithm>

namespace kestrovane {

AutomationCaptureOwnershipLedger::AutomationCaptureOwnershipLedger(const Clock& clock)
    : m_clock(clock)
{
}

AutomationCaptureOwnershipLedger& AutomationCaptureOwnershipLedger::shared()
{
    static AutomationCaptureOwnershipLedger ledger;
    return ledger;
}

void AutomationCaptureOwnershipLedger::record(Kind kind, const Url& url, const Uuid& projectID)
{
    const auto createdAt = m_clock.wallNow();
    if (!m_entries.contains(projectID) && m_entries.size() >= capacity)
        evictOldestEntry();
    Entry entry;
    entry.kind = kind;
    entry.url = url.standardizedFileUrl();
    entry.createdAt = createdAt;
    m_entries.insert_or_assign(projectID, std::move(entry));
}

std::optional<AutomationCaptureOwnershipLedger::Entry> AutomationCaptureOwnershipLedger::entry(const Uuid& projectID) const
{
    const auto found = m_entries.find(projectID);
    if (found == m_entries.end())
        return std::nullopt;
    return found->second;
}

std::optional<AutomationCaptureOwnershipLedger::Entry> AutomationCaptureOwnershipLedger::forget(const Uuid& projectID)
{
    auto node = m_entries.extract(projectID);
    if (node.empty())
        return std::nullopt;
    return std::move(node.mapped());
}

bool AutomationCaptureOwnershipLedger::setCloseFacts(const Uuid& projectID, bool wasSavedToFile, bool sourceMatchedAtClose)
{
    const auto found = m_entries.find(projectID);
    if (found == m_entries.end())
        return false;
    found->second.closedAt = m_clock.wallNow();
    found->second.wasSavedToFile = wasSavedToFile;
    found->second.sourceMatchedAtClose = sourceMatchedAtClose;
    return true;
}

void AutomationCaptureOwnershipLedger::evictOldestEntry()
{
    // min_element keeps the first of equal elements, so the first entry met wins a tie.
    const auto oldest = std::min_element(m_entries.begin(), m_entries.end(),
        [](const auto& left, const auto& right) { return left.second.createdAt < right.second.createdAt; });
    if (oldest != m_entries.end())
        m_entries.erase(oldest);
}

}
