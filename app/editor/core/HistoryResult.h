#pragma once

#include "app/editor/core/EditorPendingEditRegistry.h"

#include <string>
#include <variant>

namespace kestrovane {

// What one Undo or Redo did: a step performed with its name (empty when the step has none), a pending
// edit that could not be committed first (nothing was undone or redone), or nothing to perform.
struct HistoryResult {
    struct Performed {
        std::string actionName;
        bool operator==(const Performed&) const = default;
    };
    struct BlockedByPendingEdit {
        EditorPendingEditRegistry::Failure failure;
        bool operator==(const BlockedByPendingEdit&) const = default;
    };
    struct NothingToPerform {
        bool operator==(const NothingToPerform&) const = default;
    };

    std::variant<Performed, BlockedByPendingEdit, NothingToPerform> value;

    const Performed* performed() const { return std::get_if<Performed>(&value); }
    // True when a step was undone or redone, for callers that only need to know that.
    explicit operator bool() const { return performed() != nullptr; }

    bool operator==(const HistoryResult&) const = default;
};

}
