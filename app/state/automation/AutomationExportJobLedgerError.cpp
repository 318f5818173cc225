#include "app/state/automation/AutomationExportJobLedgerError.h"

#include <string_view>

namespace kestrovane {

namespace {

struct CaseText {
    AutomationExportJobLedgerError::Kind kind;
    std::string_view name;
    std::string_view text;
};

using LedgerKind = AutomationExportJobLedgerError::Kind;

constexpr CaseText caseTexts[] = {
    { LedgerKind::reusedForDifferentProject, "reusedForDifferentProject", "jobId was already used by a different project; generate a new UUID" },
    { LedgerKind::alreadyConsumedWithoutStartedJob, "alreadyConsumedWithoutStartedJob",
        "jobId was already consumed by an earlier export.start; inspect its status and generate a new UUID for a new export" },
    { LedgerKind::capacityReached, "capacityReached",
        "the automation export history reached its 1024-job safety limit; restart Kestrovane before starting another export" },
};

const CaseText& caseText(LedgerKind kind)
{
    for (const auto& entry : caseTexts) {
        if (entry.kind == kind)
            return entry;
    }
    return caseTexts[0];
}

}

AutomationExportJobLedgerError::AutomationExportJobLedgerError(LedgerKind kind)
    : Error("AutomationExportJobLedgerError." + std::string(caseText(kind).name), std::string(caseText(kind).text))
    , m_kind(kind)
{
}

}
