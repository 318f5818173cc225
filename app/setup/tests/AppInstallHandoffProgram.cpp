// One headless program in both roles of the install hand-off, run from fixture install trees. Without
// the hand-off argument it is the parent: it accepts the move, copies its own tree into
// $HOME/Applications, starts the copy and quits once it committed. With it, it is the receiver: once
// its runtime is released it writes "released parentEnded=<0|1>" to $HOME/released and ends. A quit
// after the commit ends with status 0, any other with 3.
#include "app/setup/AppInstallFileOperator.h"
#include "app/setup/AppInstallLaunchCoordinator.h"
#include "platform/exec/MainExecutor.h"
#include "platform/paths/Paths.h"
#include "platform/process/ProcessTable.h"

#include <filesystem>
#include <fstream>

using namespace kestrovane;

int main(int argc, char** argv)
{
    auto& executor = MainExecutor::shared();
    executor.bindToCurrentThread();
    const std::vector<std::string> arguments(argv, argv + argc);
    const auto home = Paths::homeDirectory();
    const auto destination = Url::fileUrl((home / "Applications/Kestrovane.app").string());

    auto services = AppInstallLaunchCoordinator::Services::application();
    const auto source = services.mainBundleURL;
    services.install = [source](const AppInstallProbe::Snapshot&, const Url& to, std::stop_token stop) {
        auto verify = AppInstallFileOperator::sameTreeAs(AppInstallProbe::identity(source), AppInstallFileOperator::signature(source));
        return AppInstallFileOperator::copyExclusively(source, to, verify, stop);
    };
    AppInstallLaunchCoordinator coordinator(std::move(services));
    // The location as a distribution image would give it; the move itself is real.
    coordinator.inspect = [destination] {
        AppInstallProbe::Snapshot snapshot;
        snapshot.classification = AppInstallLocation::Classification::diskImage;
        snapshot.destination = AppInstallLocation::Destination::at(AppInstallLocation::Destination::Kind::available, destination);
        snapshot.verifiedDistributionImage = true;
        return snapshot;
    };
    coordinator.present = [](const AppInstallPresentationKind&) { return AppInstallPresentationKind::firstButtonResponse; };
    coordinator.persistShown = [] {};

    std::optional<int> status;
    coordinator.setPlatform({
        // A parent quits with 0 once it committed; any other quit is a refusal.
        .terminate = [&] {
            status = coordinator.phase() == AppInstallLaunchCoordinator::Phase::switching ? 0 : 3;
            return true;
        },
        .processArguments = [arguments] { return arguments; },
    });
    coordinator.begin([] { return false; }, [&] {
        std::int32_t parentPID = 0;
        if (const auto record = AppInstallHandoff::parse(arguments))
            parentPID = record->parentPID;
        // Renamed into place, so a reader never sees half of it.
        std::ofstream(home / "released.partial") << "released parentEnded=" << (parentPID > 0 && ProcessTable::hasEnded(parentPID));
        std::filesystem::rename(home / "released.partial", home / "released");
        status = 0;
    });
    executor.runUntil([&] { return status.has_value(); }, 60);
    return status.value_or(4);
}
