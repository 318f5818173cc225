#pragma once

#include "app/storage/durable/ExportError.h"

#include <filesystem>
#include <optional>
#include <string>
#include <variant>
#include <vector>

namespace kestrovane {

// Where the latest automation export of an editor stands. It always describes the latest run that was
// started, so a reader compares its own run identifier with the editor's first. Never stored.
struct AutomationExportPhase {
    // No automation export was started, or an image start was refused at its very last step.
    struct Idle {
        bool operator==(const Idle&) const = default;
    };
    // The progress as the exporter last reported it: not clamped, 0 at the start.
    struct Exporting {
        double progress = 0;
        bool operator==(const Exporting&) const = default;
    };
    struct Done {
        std::filesystem::path outputURL;
        std::optional<ExportRecoveryWarning> recoveryWarning;
        bool operator==(const Done&) const = default;
    };
    struct Failed {
        std::string message;
        bool operator==(const Failed&) const = default;
    };
    // Whether the destination was written could not be told; the listed files were kept for recovery.
    struct OutcomeUnknown {
        std::string message;
        std::vector<std::string> recoveryPaths;
        bool operator==(const OutcomeUnknown&) const = default;
    };
    struct Cancelled {
        bool operator==(const Cancelled&) const = default;
    };

    std::variant<Idle, Exporting, Done, Failed, OutcomeUnknown, Cancelled> value;

    bool isExporting() const { return std::holds_alternative<Exporting>(value); }

    bool operator==(const AutomationExportPhase&) const = default;
};

}
