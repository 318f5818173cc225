#include "app/diagnostics/updates/ChannelUpdateController.h"

#include "app/storage/bundle/BundleInfoDictionary.h"
#include "platform/fs/Url.h"
#include "platform/text/FixedPointText.h"
#include "platform/text/TextTrimming.h"

#include <utility>

namespace kestrovane {

namespace {

const char* checkTypeText(UpdateCheckKind kind)
{
    switch (kind) {
    case UpdateCheckKind::user:
        return "user";
    case UpdateCheckKind::background:
        return "background";
    case UpdateCheckKind::probe:
        return "probe";
    }
    return "unknown";
}

AppInstallUpdateGuidance::UpdateError guidanceError(const UpdaterError& error)
{
    return { std::string(UpdaterError::domain), error.numericCode() };
}

}

ChannelUpdateController::ChannelUpdateController(const Flavour& flavour, const BundleInfoDictionary&, UpdateControllerEnvironment& environment)
    : m_flavour(flavour)
    , m_log(std::string(flavour.category))
    , m_reportFailure(environment.reportFailure)
    , m_updateReminder(std::make_unique<UpdateReminderController>(environment.notificationCenter, environment.activityInProgress, environment.executor))
    , m_installGuidance(std::make_unique<AppInstallUpdateGuidance>(environment.guidance))
{
}

ChannelUpdateController::~ChannelUpdateController() = default;

bool ChannelUpdateController::start(const BundleInfoDictionary& bundle, UpdateControllerEnvironment& environment)
{
    if (!m_flavour.acceptsChannel(environment.channel, m_log))
        return false;
    auto feed = resolveFeedURL(bundle, m_flavour.feedKey);
    if (!feed) {
        m_flavour.logMissingFeed(bundle, m_log);
        return false;
    }
    m_feedURL = *feed;
    m_log.info("Starting updater (channel=%{public}s, feed=%{private}s)",
        { publicField("channel", rawDistributionChannel(bundle)), privateField("feed", m_feedURL) });

    auto configuration = environment.updaterConfiguration();
    // The feed is this controller's answer alone; nothing stored or built in stands in for it.
    configuration.bundleFeedURL.reset();
    auto updater = std::make_unique<AppcastUpdater>(std::move(configuration), *this, *m_updateReminder);
    try {
        updater->startUpdater();
    } catch (const Error& error) {
        m_log.error("Updater failed to start: %{private}s", { privateField("description", error.message()) });
        return false;
    }
    m_log.info("Updater started successfully");

    if (auto stale = updater->clearFeedURLFromUserDefaults())
        m_log.error("Cleared a stale feed URL stored in the user defaults: %{private}s", { privateField("feed", *stale) });
    m_log.info("Updater state: canCheck=%{bool,public}d sessionInProgress=%{bool,public}d automaticallyChecks=%{bool,public}d",
        { publicField("canCheck", updater->canCheckForUpdates()), publicField("sessionInProgress", updater->sessionInProgress()),
            publicField("automaticallyChecks", updater->automaticallyChecksForUpdates()) });
    m_updater = std::move(updater);
    if (environment.makeInstallFlow)
        m_installFlow = environment.makeInstallFlow(installEvents());
    if (m_flavour.enforcesAutomaticChecks)
        ensureAutomaticChecksAllowed();
    return true;
}

void ChannelUpdateController::ensureAutomaticChecksAllowed()
{
    if (!m_updater || m_updater->automaticallyChecksForUpdates())
        return;
    m_updater->setAutomaticallyChecksForUpdates(true);
    m_log.info("Enabled automatic update checks");
}

std::string ChannelUpdateController::rawDistributionChannel(const BundleInfoDictionary& bundle)
{
    auto text = bundle.string(BundleInfoDictionary::distributionChannelKey);
    if (!text)
        return "(missing)";
    auto trimmed = trimmedWhitespaceAndNewlines(*text);
    return trimmed.empty() ? std::string("(empty)") : std::string(trimmed);
}

std::optional<std::string> ChannelUpdateController::resolveFeedURL(const BundleInfoDictionary& bundle, std::string_view key)
{
    auto text = bundle.string(key);
    if (!text)
        return std::nullopt;
    const auto url = Url::fromString(trimmedWhitespaceAndNewlines(*text));
    if (!url)
        return std::nullopt;
    return url->string();
}

bool ChannelUpdateController::checkForUpdates()
{
    if (!m_updater) {
        m_log.error("Manual update check requested but updater is not configured");
        return false;
    }
    const bool canCheck = m_updater->canCheckForUpdates();
    const bool inSession = m_updater->sessionInProgress();
    m_log.info("Running user-initiated update check (canCheck=%{bool,public}d, sessionInProgress=%{bool,public}d)",
        { publicField("canCheck", canCheck), publicField("sessionInProgress", inSession) });
    if (inSession || canCheck) {
        m_updater->checkForUpdates();
        return true;
    }
    m_log.error("Skipping user-initiated update check because the updater cannot check for updates");
    return false;
}

UpdateInstallFlow::Events ChannelUpdateController::installEvents()
{
    return {
        .staged = [this](const AppcastItem& item, std::function<void()> installAndRelaunch) { willInstallUpdateOnQuit(item, std::move(installAndRelaunch)); },
        .postponeRelaunch = [this](const AppcastItem& item, std::function<void()> relaunch) { return shouldPostponeRelaunchForUpdate(item, std::move(relaunch)); },
        .failed = [this](const UpdaterError& error) { installFailed(error); },
        .declined = [this] {
            if (m_updater)
                m_updater->dismissUpdate();
        },
    };
}

void ChannelUpdateController::installFailed(const UpdaterError& error)
{
    // The person's update ends here, as a failed cycle of theirs.
    didAbort(error);
    didFinishUpdateCycle(UpdateCheckKind::user, error);
    if (m_updater)
        m_updater->dismissUpdate();
}

void ChannelUpdateController::applicationWillTerminate()
{
    if (m_installFlow)
        m_installFlow->applicationWillTerminate();
}

bool ChannelUpdateController::canCheckForUpdates() const
{
    return m_updater && m_updater->canCheckForUpdates();
}

bool ChannelUpdateController::isSessionInProgress() const
{
    return m_updater && m_updater->sessionInProgress();
}

std::optional<std::string> ChannelUpdateController::feedURLString()
{
    return m_feedURL;
}

void ChannelUpdateController::willScheduleUpdateCheck(double delaySeconds)
{
    m_log.info("Updater scheduled next automatic check in %.*f seconds", { publicField("delay", fixedPointText(delaySeconds, 0)) });
}

bool ChannelUpdateController::willInstallUpdateOnQuit(const AppcastItem&, std::function<void()>)
{
    m_updateReminder->setAvailable(true);
    return false;
}

bool ChannelUpdateController::shouldPostponeRelaunchForUpdate(const AppcastItem&, std::function<void()> relaunch)
{
    return m_updateReminder->postponeRelaunchIfNeeded(std::move(relaunch));
}

void ChannelUpdateController::willNotScheduleUpdateCheck()
{
    m_log.error("Updater will not schedule future automatic checks");
}

void ChannelUpdateController::didFinishLoadingAppcast(const std::vector<AppcastItem>& items)
{
    m_log.info("Loaded appcast with %{public}ld item(s)", { publicField("count", static_cast<std::int64_t>(items.size())) });
}

void ChannelUpdateController::didFindValidUpdate(const AppcastItem& item)
{
    m_log.info("Valid update found: shortVersion=%{public}s build=%{public}s",
        { publicField("shortVersion", item.displayVersionString), publicField("build", item.versionString) });
}

void ChannelUpdateController::logFailure(std::string_view format, std::optional<std::string_view> type, const UpdaterError& error) const
{
    const auto domain = publicField("domain", UpdaterError::domain);
    const auto code = publicField("code", static_cast<std::int64_t>(error.numericCode()));
    const auto description = privateField("description", error.message());
    if (type)
        m_log.error(format, { publicField("type", *type), domain, code, description });
    else
        m_log.error(format, { domain, code, description });
}

void ChannelUpdateController::didNotFindUpdate(const UpdaterError& error)
{
    m_log.info("No update found: domain=%{public}s code=%{public}ld description=%{private}s",
        { publicField("domain", UpdaterError::domain), publicField("code", static_cast<std::int64_t>(error.numericCode())),
            privateField("description", error.message()) });
}

void ChannelUpdateController::didAbort(const UpdaterError& error)
{
    m_updateReminder->clear();
    logFailure("Update cycle aborted: domain=%{public}s code=%{public}ld description=%{private}s", std::nullopt, error);
    m_reportFailure(HandledDiagnostics::UpdaterOperation::abort, "unknown", std::make_exception_ptr(error), false);
}

void ChannelUpdateController::mayPerformUpdateCheck(UpdateCheckKind kind)
{
    if (kind == UpdateCheckKind::user)
        m_installGuidance->beginUserCycle();
}

void ChannelUpdateController::didFinishUpdateCycle(UpdateCheckKind kind, const std::optional<UpdaterError>& error)
{
    const std::string_view type = checkTypeText(kind);
    if (kind == UpdateCheckKind::user)
        m_installGuidance->finishedUserCycle(error ? std::optional(guidanceError(*error)) : std::nullopt);
    if (!error) {
        m_log.info("Update cycle finished successfully (type=%{public}s)", { publicField("type", type) });
        if (kind == UpdateCheckKind::user && m_installFlow && m_updater && m_updater->waitingUpdate())
            m_installFlow->offer(*m_updater->waitingUpdate());
        return;
    }
    m_updateReminder->clear();
    logFailure("Update cycle finished with error (type=%{public}s, domain=%{public}s, code=%{public}ld, description=%{private}s)", type, *error);
    m_reportFailure(HandledDiagnostics::UpdaterOperation::finish, type, std::make_exception_ptr(*error), type == "user");
}

}
