#include "app/setup/AppInstallLaunchedProcess.h"

#include "platform/fs/PathResolution.h"
#include "platform/process/OwnedChild.h"
#include "platform/process/ProcessTable.h"

#include <filesystem>

namespace kestrovane {

AppInstallLaunchedProcess AppInstallLaunchedProcess::owning(std::shared_ptr<OwnedChild> child)
{
    const auto pid = child->pid();
    return {
        .pid = pid,
        .bundleURL = bundleOf(pid),
        .isTerminated = [child] { return child->isTerminated(); },
        .terminate = [child] { return child->terminate(); },
    };
}

std::optional<Url> AppInstallLaunchedProcess::bundleOf(pid_t pid)
{
    const auto executable = ProcessTable::executablePath(pid);
    if (!executable || !executable->starts_with('/'))
        return std::nullopt;
    // <tree>/bin/<program>
    const auto tree = std::filesystem::path(*executable).parent_path().parent_path();
    return Url::fileUrl(symlinkResolvedFilePath(tree.string()));
}

}
