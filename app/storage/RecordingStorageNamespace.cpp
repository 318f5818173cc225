#include "app/storage/RecordingStorageNamespace.h"

#include "app/storage/DurableTemporaryJournal.h"
#include "platform/defaults/UserDefaults.h"
#include "platform/paths/Paths.h"

#include <sys/stat.h>

namespace kestrovane::RecordingStorageNamespace {

namespace {

std::filesystem::path dataHome()
{
    return Paths::supportDirectory(isDevelopmentChannel()).parent_path();
}

}

bool isDevelopmentChannel()
{
#ifdef KESTROVANE_DEVELOPMENT_CHANNEL
    return true;
#else
    return false;
#endif
}

std::filesystem::path applicationSupportBase()
{
    return DurableTemporaryJournal::canonicalTrustedBase(dataHome().lexically_normal());
}

void ensureApplicationSupportBase()
{
    auto base = dataHome().lexically_normal();
    std::filesystem::path current;
    for (const auto& component : base) {
        current /= component;
        // mkdir leaves an existing entry alone (EEXIST), including a symbolic link in the way.
        ::mkdir(current.c_str(), 0700);
    }
}

std::filesystem::path currentApplicationSupportDirectoryURL()
{
    return applicationSupportBase() / currentDirectoryName();
}

std::string currentDirectoryName()
{
    return Paths::supportDirectory(isDevelopmentChannel()).filename().string();
}

std::shared_ptr<UserDefaults> currentRecoveryUserDefaults()
{
    static const std::shared_ptr<UserDefaults> defaults = UserDefaults::standard();
    return defaults;
}

}
