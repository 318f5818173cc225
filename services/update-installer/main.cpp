#include "platform/codeidentity/InstallTreeManifest.h"
#include "platform/process/UpdateInstallerCommand.h"
#include "services/update-installer/UpdateInstaller.h"

#include <cstdio>

using namespace kestrovane;

int main(int argc, char** argv)
{
    try {
        const auto request = UpdateInstallerCommand::parse(std::vector<std::string>(argv + 1, argv + argc));
        UpdateInstaller::waitForExit(request.applicationDescriptor);
        UpdateInstaller::install(request.installation, InstallTreeManifest::builtInPublicKey());
        if (request.relaunch)
            UpdateInstaller::relaunch(request.installation);
        return 0;
    } catch (const Error& error) {
        std::fprintf(stderr, "kestrovane-update-installer: %s\n", error.message().c_str());
        return 1;
    }
}
