#pragma once

#include <filesystem>
#include <memory>
#include <string>

namespace kestrovane {

class UserDefaults;

// Where the application keeps its recovery state: the support folder ("Kestrovane", or
// "Kestrovane Dev" on the development channel, so the two never touch each other's recovery state) and
// the defaults store that holds recovery records.
namespace RecordingStorageNamespace {

// True when this process's distribution channel is dev: the channel alone picks the namespace, so
// the two never disagree.
bool isDevelopmentChannel();

// The data-home folder with every symbolic link resolved (as a whole, so a ~/.local/share that is a
// link still gives one spelling), or its plain form while it does not exist. Creates nothing.
std::filesystem::path applicationSupportBase();

// Creates the data-home folder (mode 0700 whatever the umask, for each folder it creates) when a fresh
// account lacks it, so that the lease can walk to the support folder. A failure is logged and left for
// the lease's own checks to report.
void ensureApplicationSupportBase();

// applicationSupportBase() plus currentDirectoryName(). Creates nothing and never fails.
std::filesystem::path currentApplicationSupportDirectoryURL();
std::string currentDirectoryName();

// The standard defaults suite, one object per process.
std::shared_ptr<UserDefaults> currentRecoveryUserDefaults();

}

}
