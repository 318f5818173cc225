#pragma once

#include <cstdint>
#include <variant>

namespace kestrovane {

// Who runs an editor's image export: one automation export run, the export sheet, or a copy of the
// image to the clipboard. It is the owner part of the editor's image export lease; two owners are equal
// only as the same case with equal payloads.
struct ImageExportOwner {
    struct Automation {
        std::uint64_t runID = 0;
        bool operator==(const Automation&) const = default;
    };
    struct ExportSheet {
        bool operator==(const ExportSheet&) const = default;
    };
    struct Clipboard {
        bool operator==(const Clipboard&) const = default;
    };

    std::variant<Automation, ExportSheet, Clipboard> value;

    static ImageExportOwner automation(std::uint64_t runID) { return { Automation { runID } }; }
    static ImageExportOwner exportSheet() { return { ExportSheet {} }; }
    static ImageExportOwner clipboard() { return { Clipboard {} }; }

    // The run the owner stands for when it is an automation export; none for the other owners.
    const Automation* automationRun() const { return std::get_if<Automation>(&value); }

    bool operator==(const ImageExportOwner&) const = default;
};

}
