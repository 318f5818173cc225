#pragma once

#include <cstdint>

namespace kestrovane {

// The claim of one running image export of an editor, or of one copy of its image to the clipboard.
struct ImageExportLease {
    enum class Owner {
        automation,
        exportSheet,
        clipboard,
    };

    Owner owner = Owner::exportSheet;
    std::uint64_t generation = 0;

    bool operator==(const ImageExportLease&) const = default;
};

}
