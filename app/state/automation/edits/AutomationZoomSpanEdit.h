#pragma once

#include "app/state/automation/project/AutomationProjectInfo.h"
#include "platform/json/CodingError.h"
#include "platform/uuid/Uuid.h"

#include <nlohmann/json_fwd.hpp>

namespace kestrovane {

// The zoom span an "edit.zoom.add" made and the project as the editor stored it afterwards. Coded as
// {"spanID": the span's UUID text, "project": the snapshot}.
struct AutomationZoomSpanEdit {
    Uuid spanID;
    AutomationProjectInfo project;

    static AutomationZoomSpanEdit decode(const nlohmann::json&, const CodingPath& = {});
    static nlohmann::json encode(const AutomationZoomSpanEdit&, const CodingPath& = {});
    bool operator==(const AutomationZoomSpanEdit&) const = default;
};

}
