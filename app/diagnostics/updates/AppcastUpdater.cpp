#include "app/diagnostics/updates/AppcastUpdater.h"

#include "app/diagnostics/updates/AppcastFeed.h"
#include "app/diagnostics/updates/AppcastVersion.h"
#include "app/diagnostics/updates/UpdaterDelegate.h"
#include "app/diagnostics/updates/UserDriverDelegate.h"
#include "app/storage/bundle/BundleInfoDictionary.h"
#include "platform/defaults/UserDefaults.h"
#include "platform/text/TextTrimming.h"

#include <utility>

namespace kestrovane {

namespace {

std::optional<std::string> nonBlank(std::optional<std::string> text)
{
    if (!text)
        return std::nullopt;
    auto trimmed = trimmedWhitespaceAndNewlines(*text);
    return trimmed.empty() ? std::nullopt : std::optional(std::string(trimmed));
}

}

AppcastUpdater::Configuration AppcastUpdater::Configuration::application(std::string updatePublicKey)
{
    const auto& bundle = BundleInfoDictionary::main();
    return { MainExecutor::shared(), UserDefaults::standard(), bundle.string(BundleInfoDictionary::versionKey).value_or(""),
        bundle.string(BundleInfoDictionary::updateFeedURLKey), std::move(updatePublicKey) };
}

AppcastUpdater::AppcastUpdater(Configuration configuration, UpdaterDelegate& delegate, UserDriverDelegate& userDriver)
    : m_configuration(std::move(configuration))
    , m_delegate(delegate)
    , m_userDriver(userDriver)
{
}

AppcastUpdater::~AppcastUpdater()
{
    m_automaticCheck.cancel();
    if (m_check)
        m_check->fetch->cancel();
}

std::string AppcastUpdater::feedURL() const
{
    // A feed left in the defaults is never read: editing them must not redirect the updater.
    auto url = nonBlank(m_delegate.feedURLString());
    if (!url)
        url = nonBlank(m_configuration.bundleFeedURL);
    if (!url)
        throw UpdaterError(UpdaterError::Code::invalidFeedURL, "No update feed is configured.");
    if (!AppcastFeed::isHttpsURL(*url))
        throw UpdaterError(UpdaterError::Code::invalidFeedURL, "The update feed is not a secure (https) address.");
    return *url;
}

void AppcastUpdater::startUpdater()
{
    if (m_started)
        return;
    feedURL();
    if (nonBlank(m_configuration.updatePublicKey) == std::nullopt)
        throw UpdaterError(UpdaterError::Code::missingUpdatePublicKey, "No key for checking the signatures of updates is configured.");
    m_started = true;
    if (automaticallyChecksForUpdates())
        scheduleAutomaticCheck(m_configuration.firstAutomaticCheckDelaySeconds);
}

bool AppcastUpdater::canCheckForUpdates() const
{
    return m_started && !m_check;
}

bool AppcastUpdater::sessionInProgress() const
{
    return m_check || m_waitingUpdate;
}

bool AppcastUpdater::automaticallyChecksForUpdates() const
{
    return m_configuration.defaults->boolValue(automaticChecksKey).value_or(true);
}

void AppcastUpdater::setAutomaticallyChecksForUpdates(bool on)
{
    m_configuration.defaults->set(automaticChecksKey, on);
    if (!m_started)
        return;
    if (on) {
        scheduleAutomaticCheck(m_configuration.firstAutomaticCheckDelaySeconds);
        return;
    }
    m_automaticCheck.cancel();
    m_delegate.willNotScheduleUpdateCheck();
}

std::optional<std::string> AppcastUpdater::clearFeedURLFromUserDefaults()
{
    auto& defaults = *m_configuration.defaults;
    if (!defaults.value(feedURLKey))
        return std::nullopt;
    auto stored = defaults.stringValue(feedURLKey);
    defaults.remove(feedURLKey);
    return stored;
}

void AppcastUpdater::checkForUpdates()
{
    if (!m_started)
        return;
    if (m_check) {
        // The check under way answers the person: its outcome is shown and reported as theirs.
        if (m_check->kind == UpdateCheckKind::user)
            return;
        try {
            m_delegate.mayPerformUpdateCheck(UpdateCheckKind::user);
            m_check->kind = UpdateCheckKind::user;
        } catch (const Error& error) {
            m_log.info("A user-initiated check was refused while a check is under way: %{public}s", { publicField("code", error.code()) });
        }
        return;
    }
    if (m_waitingUpdate) {
        reofferWaitingUpdate();
        return;
    }
    beginCheck(UpdateCheckKind::user);
}

void AppcastUpdater::checkForUpdatesInBackground()
{
    if (!m_started || sessionInProgress()) {
        m_log.info("Skipping a background update check while an update session is in progress");
        return;
    }
    beginCheck(UpdateCheckKind::background);
}

void AppcastUpdater::checkForUpdateInformation()
{
    if (m_started && !sessionInProgress())
        beginCheck(UpdateCheckKind::probe);
}

void AppcastUpdater::dismissUpdate()
{
    if (!m_waitingUpdate)
        return;
    m_waitingUpdate.reset();
    m_userDriver.standardUserDriverWillFinishUpdateSession();
}

bool AppcastUpdater::mayPerform(UpdateCheckKind kind)
{
    try {
        m_delegate.mayPerformUpdateCheck(kind);
        return true;
    } catch (const UpdaterError& error) {
        fail(kind, error);
    } catch (const Error& error) {
        fail(kind, UpdaterError(UpdaterError::Code::checkRefused, error.message(), { { "cause", error.code() } }));
    }
    return false;
}

void AppcastUpdater::beginCheck(UpdateCheckKind kind)
{
    if (!mayPerform(kind))
        return;
    try {
        if (!AppcastVersion::parse(m_configuration.hostVersion))
            throw UpdaterError(UpdaterError::Code::invalidHostVersion, "The running build has no version that updates can be compared with.");
        auto url = feedURL();
        m_log.info("Checking for updates (type=%{public}s, feed=%{private}s)", { publicField("type", rawValue(kind)), privateField("feed", url) });
        auto fetch = AppcastFeedFetch::start(url, m_configuration.http, m_configuration.feedLimits, m_configuration.executor.poster(),
            [this](AppcastFeedFetch::Outcome outcome) { feedArrived(std::move(outcome)); });
        m_check = Check { kind, std::move(fetch) };
    } catch (const UpdaterError& error) {
        fail(kind, error);
    }
}

void AppcastUpdater::reofferWaitingUpdate()
{
    try {
        m_delegate.mayPerformUpdateCheck(UpdateCheckKind::user);
    } catch (const Error& error) {
        // The waiting update stays: only this request is refused.
        UpdaterError refusal(UpdaterError::Code::checkRefused, error.message());
        m_delegate.didAbort(refusal);
        m_delegate.didFinishUpdateCycle(UpdateCheckKind::user, refusal);
        return;
    }
    auto item = *m_waitingUpdate;
    m_delegate.didFindValidUpdate(item);
    present(UpdateCheckKind::user, item);
    m_delegate.didFinishUpdateCycle(UpdateCheckKind::user, std::nullopt);
}

void AppcastUpdater::feedArrived(AppcastFeedFetch::Outcome outcome)
{
    const auto kind = m_check->kind;
    m_check.reset();
    if (auto* failure = std::get_if<UpdaterError>(&outcome)) {
        fail(kind, *failure);
        return;
    }
    std::vector<AppcastItem> items;
    try {
        items = AppcastFeed::parse(std::get<std::string>(outcome), m_log);
    } catch (const UpdaterError& error) {
        fail(kind, error);
        return;
    }
    m_delegate.didFinishLoadingAppcast(items);
    auto best = AppcastFeed::bestItem(items, *AppcastVersion::parse(m_configuration.hostVersion));
    if (best)
        finishWithUpdate(kind, *best);
    else
        finishWithoutUpdate(kind);
}

void AppcastUpdater::finishWithUpdate(UpdateCheckKind kind, const AppcastItem& item)
{
    m_delegate.didFindValidUpdate(item);
    if (kind != UpdateCheckKind::probe) {
        m_waitingUpdate = item;
        present(kind, item);
    }
    endCycle(kind, std::nullopt);
}

void AppcastUpdater::finishWithoutUpdate(UpdateCheckKind kind)
{
    const auto error = UpdaterError::noUpdateFound();
    m_delegate.didNotFindUpdate(error);
    if (kind != UpdateCheckKind::probe)
        m_userDriver.standardUserDriverWillFinishUpdateSession();
    endCycle(kind, error);
}

void AppcastUpdater::fail(UpdateCheckKind kind, const UpdaterError& error)
{
    m_log.error("Update check failed (type=%{public}s, code=%{public}ld): %{private}s",
        { publicField("type", rawValue(kind)), publicField("code", static_cast<std::int64_t>(error.numericCode())), privateField("description", error.message()) });
    m_delegate.didAbort(error);
    if (kind != UpdateCheckKind::probe)
        m_userDriver.standardUserDriverWillFinishUpdateSession();
    endCycle(kind, error);
}

void AppcastUpdater::endCycle(UpdateCheckKind kind, const std::optional<UpdaterError>& error)
{
    m_delegate.didFinishUpdateCycle(kind, error);
    if (kind != UpdateCheckKind::probe && automaticallyChecksForUpdates())
        scheduleAutomaticCheck(automaticCheckIntervalSeconds);
}

void AppcastUpdater::present(UpdateCheckKind kind, const AppcastItem& item)
{
    const bool userInitiated = kind == UpdateCheckKind::user;
    bool handlesShowing = true;
    if (!userInitiated && m_userDriver.supportsGentleScheduledUpdateReminders())
        handlesShowing = m_userDriver.standardUserDriverShouldHandleShowingScheduledUpdate(item, false);
    m_userDriver.standardUserDriverWillHandleShowingUpdate(handlesShowing, item, UserUpdateState { userInitiated });
}

void AppcastUpdater::scheduleAutomaticCheck(double delaySeconds)
{
    m_automaticCheck.cancel();
    m_delegate.willScheduleUpdateCheck(delaySeconds);
    m_automaticCheck = m_configuration.executor.postAfter(delaySeconds, [this] { automaticCheckFell(); });
}

void AppcastUpdater::automaticCheckFell()
{
    if (!automaticallyChecksForUpdates())
        return;
    if (sessionInProgress()) {
        scheduleAutomaticCheck(automaticCheckIntervalSeconds);
        return;
    }
    beginCheck(UpdateCheckKind::background);
}

}
