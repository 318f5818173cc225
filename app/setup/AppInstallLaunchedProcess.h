#pragma once

#include "platform/fs/Url.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <sys/types.h>

namespace kestrovane {

class OwnedChild;

// A process the install launcher started, as the launcher judges it: who it is and where it runs from,
// and the two things the launcher may do with it.
struct AppInstallLaunchedProcess {
    std::int32_t pid = 0;
    // The install tree the process runs from, as read when it was started.
    std::optional<Url> bundleURL;
    // Whether the process has ended.
    std::function<bool()> isTerminated;
    // Asks it to quit (SIGTERM, which the application turns into a quit request); whether the request
    // was delivered.
    std::function<bool()> terminate;

    // A child started here: both functions act on its pidfd, which they keep open, so they can never
    // reach another process that took over its number.
    static AppInstallLaunchedProcess owning(std::shared_ptr<OwnedChild>);
    // The tree a process runs from: the folder two levels above its executable, links resolved.
    static std::optional<Url> bundleOf(pid_t);
};

}
