#pragma once

#include "platform/fs/Url.h"
#include "platform/uuid/Uuid.h"

namespace kestrovane {

// Where "project.save" left the package, as the editor records it after the save, and the editor
// session that saved it (the project identifier of automation's replies).
struct AutomationSavedProject {
    Url url;
    Uuid projectID;

    bool operator==(const AutomationSavedProject&) const = default;
};

}
