#include "app/setup/AppInstallRoots.h"

namespace kestrovane {

Url AppInstallRoots::userRoot(const Url& homeDirectory)
{
    return homeDirectory.appendingPathComponent(userRootName).standardizedFileUrl();
}

const AppInstallRoots& AppInstallRoots::standard()
{
    static const AppInstallRoots roots;
    return roots;
}

}
