#pragma once

#include <string>
#include <vector>

namespace kestrovane {

// What the launch sweep removed, cleared and kept. The sweep never throws: everything it does, and
// everything it keeps because it cannot prove it may go, ends up here.
struct DurableTemporarySweepResult {
    std::vector<std::string> removedPaths;
    std::vector<std::string> preservedPaths;
    std::vector<std::string> clearedPaths;
    std::vector<std::string> regularExportRecoveryPaths;
    std::vector<std::string> uncertainDestinationPaths;

    bool operator==(const DurableTemporarySweepResult&) const = default;
};

}
