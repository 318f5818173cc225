#pragma once

#include "app/state/automation/recording/AutomationRecordingStatus.h"

#include <string>

namespace kestrovane {

// What an agent's open answers: the recording status taken after the open, so that it already
// names the opened project, and the path of what was opened.
struct AutomationOpenedFile {
    AutomationRecordingStatus status;
    // An image reports the normalised path it was asked for; a package or a movie the editor's own
    // file identity, links resolved.
    std::string path;
};

}
