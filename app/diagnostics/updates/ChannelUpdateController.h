#pragma once

#include "app/diagnostics/updates/AppcastUpdater.h"
#include "app/diagnostics/updates/UpdateControllerEnvironment.h"
#include "app/diagnostics/updates/UpdateReminderController.h"
#include "app/diagnostics/updates/UpdaterDelegate.h"
#include "app/setup/AppInstallUpdateGuidance.h"
#include "platform/log/Log.h"

#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace kestrovane {

class BundleInfoDictionary;

// What the beta and the production update controllers share: the making of a started updater for one
// feed, the user-initiated check, and the answers to the updater's delegate calls. The two controllers
// differ only in the channel they accept, the dictionary key of their feed and their log lines. Main
// thread only.
class ChannelUpdateController : public UpdaterDelegate {
public:
    struct Flavour {
        std::string_view category;
        std::string_view feedKey;
        // Whether the controller serves the channel; when not, it logs its refusal.
        bool (*acceptsChannel)(DistributionConfiguration::Channel, const Log&);
        void (*logMissingFeed)(const BundleInfoDictionary&, const Log&);
        // Turns automatic checks on at every creation.
        bool enforcesAutomaticChecks;
    };

    ~ChannelUpdateController() override;
    ChannelUpdateController(const ChannelUpdateController&) = delete;
    ChannelUpdateController& operator=(const ChannelUpdateController&) = delete;

    // Asks for a user-initiated check; false when nothing was started and the caller tells the user.
    bool checkForUpdates();
    bool canCheckForUpdates() const;
    bool isSessionInProgress() const;
    // The application quits: a staged update goes to the installer.
    void applicationWillTerminate();
    UpdateInstallFlow* installFlow() const { return m_installFlow.get(); }

    const std::string& feedURL() const { return m_feedURL; }
    AppcastUpdater* updater() const { return m_updater.get(); }
    UpdateReminderController& updateReminder() { return *m_updateReminder; }
    AppInstallUpdateGuidance& installGuidance() { return *m_installGuidance; }

    std::optional<std::string> feedURLString() override;
    void willScheduleUpdateCheck(double delaySeconds) override;
    bool willInstallUpdateOnQuit(const AppcastItem&, std::function<void()> immediateInstallation) override;
    bool shouldPostponeRelaunchForUpdate(const AppcastItem&, std::function<void()> relaunch) override;
    void willNotScheduleUpdateCheck() override;
    void didFinishLoadingAppcast(const std::vector<AppcastItem>&) override;
    void didFindValidUpdate(const AppcastItem&) override;
    void didNotFindUpdate(const UpdaterError&) override;
    void didAbort(const UpdaterError&) override;
    void mayPerformUpdateCheck(UpdateCheckKind) override;
    void didFinishUpdateCycle(UpdateCheckKind, const std::optional<UpdaterError>&) override;

    // The dictionary's channel text for log lines: trimmed, "(empty)" when blank, "(missing)" when absent.
    static std::string rawDistributionChannel(const BundleInfoDictionary&);
    // The feed under the key: trimmed, none when absent, blank or not an address.
    static std::optional<std::string> resolveFeedURL(const BundleInfoDictionary&, std::string_view key);

protected:
    ChannelUpdateController(const Flavour&, const BundleInfoDictionary&, UpdateControllerEnvironment&);
    // The creation's steps after the fields are made; false leaves the controller unusable.
    bool start(const BundleInfoDictionary&, UpdateControllerEnvironment&);

    template<typename Controller>
    static std::unique_ptr<Controller> make(const BundleInfoDictionary& bundle, UpdateControllerEnvironment environment)
    {
        std::unique_ptr<Controller> controller(new Controller(bundle, environment));
        if (!controller->start(bundle, environment))
            return nullptr;
        return controller;
    }

private:
    void ensureAutomaticChecksAllowed();
    UpdateInstallFlow::Events installEvents();
    void installFailed(const UpdaterError&);
    void logFailure(std::string_view format, std::optional<std::string_view> type, const UpdaterError&) const;

    const Flavour& m_flavour;
    Log m_log;
    std::string m_feedURL;
    UpdateControllerEnvironment::FailureReport m_reportFailure;
    std::unique_ptr<UpdateReminderController> m_updateReminder;
    std::unique_ptr<AppInstallUpdateGuidance> m_installGuidance;
    // Made after the reminder, so that they go first.
    std::unique_ptr<AppcastUpdater> m_updater;
    std::unique_ptr<UpdateInstallFlow> m_installFlow;
};

}
