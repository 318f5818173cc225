#include "app/state/automation/project/AutomationProjectCloseRefusal.h"

#include <string_view>

namespace kestrovane {

namespace {

struct KindRow {
    AutomationProjectCloseRefusal::Kind kind;
    std::string_view code;
    std::string_view message;
};

constexpr KindRow kindRows[] = {
    { AutomationProjectCloseRefusal::Kind::projectNotFound, "project_not_found", "projectId is not open" },
    { AutomationProjectCloseRefusal::Kind::exportInProgress, "export_in_progress",
        "an export is still running for this project; wait for it or cancel it first" },
};

const KindRow& rowOf(AutomationProjectCloseRefusal::Kind kind)
{
    for (const auto& row : kindRows) {
        if (row.kind == kind)
            return row;
    }
    return kindRows[0];
}

}

AutomationProjectCloseRefusal::AutomationProjectCloseRefusal(Kind kind)
    : Error(std::string(rowOf(kind).code), std::string(rowOf(kind).message))
    , m_kind(kind)
{
}

}
