#pragma once

namespace kestrovane {

// One channel's software updater, as the manual update check uses it.
class SoftwareUpdating {
public:
    virtual ~SoftwareUpdating() = default;
    // Starts a user-initiated check; false when the updater cannot check now.
    virtual bool checkForUpdates() = 0;
    virtual bool canCheckForUpdates() const = 0;
    virtual bool isSessionInProgress() const = 0;
    // The application quits: an update waiting for the quit is installed now.
    virtual void applicationWillTerminate() {}
};

}
