#pragma once

#include "platform/uuid/Uuid.h"

#include <cstdint>
#include <variant>

namespace kestrovane {

// Who runs a video export of an editor: the export sheet in one of its sessions, or one automation
// export run. It is the owner part of the editor's video export lease. Two owners are equal only as the
// same case with equal payloads.
struct VideoExportOwner {
    struct ExportSheet {
        Uuid sessionID;
        bool operator==(const ExportSheet&) const = default;
    };
    struct Automation {
        std::uint64_t runID = 0;
        bool operator==(const Automation&) const = default;
    };

    std::variant<ExportSheet, Automation> value;

    static VideoExportOwner exportSheet(Uuid sessionID) { return { ExportSheet { sessionID } }; }
    static VideoExportOwner automation(std::uint64_t runID) { return { Automation { runID } }; }

    bool operator==(const VideoExportOwner&) const = default;
};

}
