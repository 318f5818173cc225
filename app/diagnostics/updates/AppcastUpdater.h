#pragma once

#include "app/diagnostics/updates/AppcastFeedFetch.h"
#include "app/diagnostics/updates/AppcastItem.h"
#include "app/diagnostics/updates/UpdateCheckKind.h"
#include "app/diagnostics/updates/UpdaterError.h"
#include "platform/exec/MainExecutor.h"
#include "platform/log/Log.h"
#include "platform/net/HttpClientConfiguration.h"

#include <memory>
#include <optional>
#include <string>

namespace kestrovane {

class UpdaterDelegate;
class UserDriverDelegate;
class UserDefaults;

// The application's software updater, checking half: it reads an appcast feed over HTTPS, chooses the
// newest build above the running one, and offers it through its two delegates. Made without starting,
// then started; a session lasts from a check's start to its end, or, when an update was found, until
// that update is dismissed. Automatic checks run in the background every 24 hours while they are on.
// Main thread only; both delegates must outlive it.
class AppcastUpdater {
public:
    static constexpr const char* automaticChecksKey = "updates.automaticChecks.v1";
    // Only ever removed: the feed comes from the delegate, else the build.
    static constexpr const char* feedURLKey = "updates.feedURL";
    static constexpr double automaticCheckIntervalSeconds = 24 * 60 * 60;

    struct Configuration {
        // Tasks and delays run here, on its clock.
        MainExecutor& executor;
        std::shared_ptr<UserDefaults> defaults;
        // The running build (CFBundleVersion).
        std::string hostVersion;
        // The feed the build names, used when the delegate gives none.
        std::optional<std::string> bundleFeedURL;
        // The PEM Ed25519 key that downloads must be signed with; the updater does not start without one.
        std::string updatePublicKey;
        // Whom to trust: the system's store unless certificates are given.
        HttpClientConfiguration http = HttpClientConfiguration::ephemeral();
        AppcastFeedFetch::Limits feedLimits;
        // After a start, the first automatic check waits this long; later ones the interval.
        double firstAutomaticCheckDelaySeconds = 60;

        // The application's executor, standard defaults, and the build's version and feed.
        static Configuration application(std::string updatePublicKey);
    };

    AppcastUpdater(Configuration, UpdaterDelegate&, UserDriverDelegate&);
    ~AppcastUpdater();
    AppcastUpdater(const AppcastUpdater&) = delete;
    AppcastUpdater& operator=(const AppcastUpdater&) = delete;

    // Throws UpdaterError when no https feed can be had or no update key is given. Starting twice
    // does nothing.
    void startUpdater();
    bool isStarted() const { return m_started; }

    // Whether a check could start now: started, and no feed is being read.
    bool canCheckForUpdates() const;
    // A feed is being read, or a found update waits for the person.
    bool sessionInProgress() const;

    // On unless turned off; stored under automaticChecksKey.
    bool automaticallyChecksForUpdates() const;
    void setAutomaticallyChecksForUpdates(bool);
    // Removes a feed stored in the defaults; answers it when it was text.
    std::optional<std::string> clearFeedURLFromUserDefaults();

    // A check the person asked for. While a feed is being read that check becomes the person's; while
    // a found update waits, it is offered to the person again without reading the feed.
    void checkForUpdates();
    // A scheduled check; skipped while a session is in progress.
    void checkForUpdatesInBackground();
    // Reads the feed and reports what it holds without offering anything; skipped during a session.
    void checkForUpdateInformation();

    // The found update the session holds, waiting for the person's choice.
    const std::optional<AppcastItem>& waitingUpdate() const { return m_waitingUpdate; }
    // Ends a session that holds a found update without installing it.
    void dismissUpdate();

private:
    struct Check {
        UpdateCheckKind kind;
        std::shared_ptr<AppcastFeedFetch> fetch;
    };

    bool mayPerform(UpdateCheckKind);
    void beginCheck(UpdateCheckKind);
    void reofferWaitingUpdate();
    void feedArrived(AppcastFeedFetch::Outcome);
    void finishWithUpdate(UpdateCheckKind, const AppcastItem&);
    void finishWithoutUpdate(UpdateCheckKind);
    void fail(UpdateCheckKind, const UpdaterError&);
    void endCycle(UpdateCheckKind, const std::optional<UpdaterError>&);
    void present(UpdateCheckKind, const AppcastItem&);
    void scheduleAutomaticCheck(double delaySeconds);
    void automaticCheckFell();
    std::string feedURL() const;

    Configuration m_configuration;
    UpdaterDelegate& m_delegate;
    UserDriverDelegate& m_userDriver;
    Log m_log { "Updater" };
    bool m_started = false;
    std::optional<Check> m_check;
    std::optional<AppcastItem> m_waitingUpdate;
    MainExecutor::Scheduled m_automaticCheck;
};

}
