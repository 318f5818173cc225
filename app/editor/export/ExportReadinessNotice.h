#pragma once

#include <string>

namespace kestrovane {

// A note shown at the bottom of the export sheet before an export starts.
struct ExportReadinessNotice {
    // Localized.
    std::string message;
    // The symbol shown beside it; the sheet maps the name to its icon.
    std::string systemImage;
    // A warning rather than information; the sheet picks its tone from it.
    bool isWarning = false;

    bool operator==(const ExportReadinessNotice&) const = default;
};

}
