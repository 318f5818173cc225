#pragma once

#include "app/diagnostics/updates/AppcastItem.h"
#include "app/diagnostics/updates/UpdateCheckKind.h"
#include "app/diagnostics/updates/UpdaterError.h"

#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace kestrovane {

// What the updater asks of and tells its owner, on the main thread.
class UpdaterDelegate {
public:
    virtual ~UpdaterDelegate() = default;

    // The feed to read; none leaves it to the build's own feed (a stored one is never read).
    virtual std::optional<std::string> feedURLString() = 0;
    virtual void willScheduleUpdateCheck(double delaySeconds) = 0;
    // A downloaded update will be installed when the application quits; true takes the installation
    // over, using the block to install at once.
    virtual bool willInstallUpdateOnQuit(const AppcastItem&, std::function<void()> immediateInstallation) = 0;
    // The installed update wants the application relaunched; true postpones it until the block is called.
    virtual bool shouldPostponeRelaunchForUpdate(const AppcastItem&, std::function<void()> relaunch) = 0;
    virtual void willNotScheduleUpdateCheck() = 0;
    virtual void didFinishLoadingAppcast(const std::vector<AppcastItem>&) = 0;
    virtual void didFindValidUpdate(const AppcastItem&) = 0;
    virtual void didNotFindUpdate(const UpdaterError&) = 0;
    virtual void didAbort(const UpdaterError&) = 0;
    // Throwing refuses the check; it then ends with its error.
    virtual void mayPerformUpdateCheck(UpdateCheckKind) = 0;
    virtual void didFinishUpdateCycle(UpdateCheckKind, const std::optional<UpdaterError>&) = 0;
};

}
