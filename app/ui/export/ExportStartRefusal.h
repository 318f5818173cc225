#pragma once

#include <optional>
#include <string>

namespace kestrovane {

class EditorViewModel;
class SharedRecoveryProcessLease;

// Why the sheet's export may not start now, from the first check that fails: recovery storage not
// ready, the export limit, a project save running, another export of the editor running, a screenshot
// not decoded yet. None when it may start. Holds and changes nothing (no pending edit is committed).
std::optional<std::string> exportStartRefusal(const EditorViewModel&, SharedRecoveryProcessLease*);

}
