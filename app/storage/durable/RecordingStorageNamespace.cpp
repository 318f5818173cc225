#include "app/storage/durable/RecordingStorageNamespace.h"

#include "app/storage/bundle/DistributionConfiguration.h"
#include "app/storage/durable/DurableTemporaryJournal.h"
#include "platform/defaults/UserDefaults.h"
#include "platform/fs/FileSystem.h"
#include "platform/log/Log.h"
#include "platform/paths/Paths.h"

namespace kestrovane::RecordingStorageNamespace {

namespace {

std::filesystem::path dataHome()
{
    return Paths::supportDirectory(isDevelopmentChannel()).parent_path();
}

}

bool isDevelopmentChannel()
{
    return DistributionConfiguration::channel() == DistributionConfiguration::Channel::dev;
}

std::filesystem::path applicationSupportBase()
{
    return DurableTemporaryJournal::canonicalTrustedBase(dataHome().lexically_normal());
}

void ensureApplicationSupportBase()
{
    try {
        FileSystem::real().openOrCreateDirectories(dataHome(), 0700);
    } catch (const Error& error) {
        // The lease walks this folder next and refuses it with an error of its own, the one users see.
        Log("RecordingStorageNamespace").error("The data home could not be made", { publicField("error", error.code()) });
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
