#pragma once

#include "app/automation/peer/ancestry/AutomationProcessTrust.h"

#include <vector>

namespace kestrovane {

// Which ancestor chains may drive the application, judged by their trust classes in chain order
// (the peer's parent first): any run of clients and intermediates, then one host, then the root
// last, with at least one client among them (a host that is itself an agent counts).
namespace AutomationClientAncestryPolicy {

bool authorizes(const std::vector<AutomationProcessTrust>&);

}

}
