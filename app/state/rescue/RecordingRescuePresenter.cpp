#include "app/state/rescue/RecordingRescuePresenter.h"

#include "app/state/alerts/AppAlertPresenter.h"
#include "app/state/errors/AppErrorQueue.h"
#include "app/state/recorders/DeviceRecorderControl.h"
#include "app/state/recorders/ScreenRecorderControl.h"
#include "app/state/windows/FolderRevealer.h"
#include "app/storage/durable/SharedRecoveryProcessLease.h"
#include "platform/error/ErrorDescription.h"
#include "platform/exec/Clock.h"
#include "platform/log/Log.h"
#include "platform/text/Localizer.h"

#include <system_error>

namespace kestrovane {

namespace {

constexpr std::string_view launchCrashOrphanContext = "launch-crash-orphan";

// The "[auto]" lines, as every automation path writes them.
const Log& automationLogger()
{
    static const Log log("AutomationServer");
    return log;
}

std::string localized(std::string_view text)
{
    return Localizer::shared().localizedString(text);
}

// The notice the recorder's last rescue left, else the oldest one the store still holds for the user.
struct PendingNotice {
    std::optional<RecordingRescueNotice> notice;
    std::exception_ptr inspectionError;
};

PendingNotice pendingNotice(const RecorderCompletionControl& recorder)
{
    if (auto latest = recorder.latestRescueNotice())
        return { std::move(latest), nullptr };
    try {
        return { recorder.rescueStore().peekPendingNotice(), nullptr };
    } catch (...) {
        return { std::nullopt, std::current_exception() };
    }
}

// Both recorders' rescue presentation; they differ in how the shown notice is acknowledged.
bool presentPendingRescue(RecordingRescuePresenter& presenter, RecorderCompletionControl* recorder, std::string_view source,
    const std::optional<std::string>& title, bool automationOwned, const std::function<void(const RecordingRescueNotice&)>& acknowledge)
{
    if (!recorder)
        return false;
    const auto pending = pendingNotice(*recorder);
    if (automationOwned) {
        // Nothing is acknowledged: the notice stays for the user to see later.
        if (pending.inspectionError) {
            automationLogger().error("[auto] could not inspect pending " + std::string(source) + " rescue notice: " + std::string(redactedLogValue),
                { privateField("error", errorDescription(pending.inspectionError)) });
        } else if (pending.notice) {
            presenter.logSuppressedRecordingRescue(*pending.notice, source);
        }
        return false;
    }
    if (pending.inspectionError) {
        presenter.presentRecordingRescueInspectionFailure(pending.inspectionError, source);
        return true;
    }
    if (!pending.notice)
        return false;
    presenter.presentRecordingRescueAlert(*pending.notice, title);
    try {
        acknowledge(*pending.notice);
    } catch (...) {
        // The notice stays pending and is offered again by a later presentation.
        presenter.presentRecordingRescueInspectionFailure(std::current_exception(), source);
    }
    return true;
}

}

RecordingRescuePresenter::RecordingRescuePresenter(Services services, Host& host)
    : m_services(services)
    , m_host(host)
{
}

bool RecordingRescuePresenter::presentPendingRecordingRescueIfAvailable(const std::optional<std::string>& title, bool automationOwned)
{
    auto* recorder = m_services.screenRecorder;
    return presentPendingRescue(*this, recorder, "screen", title, automationOwned,
        [recorder](const RecordingRescueNotice& notice) { recorder->acknowledgePendingRecordingRescueNotice(notice); });
}

bool RecordingRescuePresenter::presentPendingDeviceRecordingRescueIfAvailable(const std::optional<std::string>& title, bool automationOwned)
{
    auto* recorder = m_services.deviceRecorder;
    return presentPendingRescue(*this, recorder, "device", title, automationOwned, [this, recorder](const RecordingRescueNotice& notice) {
        recorder->rescueStore().acknowledgePendingNotice(notice, m_services.clock.wallNow());
    });
}

void RecordingRescuePresenter::logSuppressedRecordingRescue(const RecordingRescueNotice& notice, std::string_view source)
{
    automationLogger().error("[auto] rescue notice left pending for the user (automation-owned " + std::string(source)
            + " completion, no modal shown): context=" + notice.manifest.context + " files="
            + std::to_string(notice.manifest.rescuedFiles.size()) + " directory=" + std::string(redactedLogValue),
        { privateField("directory", notice.directoryURL.string()) });
}

void RecordingRescuePresenter::presentRecordingRescueAlert(const RecordingRescueNotice& notice, const std::optional<std::string>& title)
{
    std::string messageText;
    std::string informativeFormat;
    if (notice.manifest.context == launchCrashOrphanContext) {
        messageText = localized("Your last recording was recovered");
        informativeFormat = localized("Kestrovane closed before your last recording was finished or saved, so the footage it could preserve has "
                                      "been recovered.\nThe recovered files are saved in %@.");
    } else {
        messageText = title ? *title : localized("The recording couldn’t be finalized");
        informativeFormat = localized("Kestrovane saved the partial recording in %@. Use Show in the file manager to review the recovered files.");
    }
    // The folder is shown as text and handed to the file manager only as a location.
    const std::string informative = fillPlaceholders(informativeFormat, { notice.directoryURL.string() });
    const std::vector<AppAlertPresenter::Choice> choices { { localized("Show in the file manager"), false, false }, { localized("OK"), true, false } };
    if (m_services.alerts.presentChoices(messageText, informative, choices, AppAlertPresenter::Style::warning) == 0)
        revealInFinder(notice.directoryURL);
}

void RecordingRescuePresenter::revealInFinder(const std::filesystem::path& url)
{
    const auto path = url.lexically_normal();
    std::error_code error;
    if (std::filesystem::is_directory(path, error)) {
        m_services.folderRevealer.revealFolder(path);
        return;
    }
    m_services.folderRevealer.revealItem(path);
}

void RecordingRescuePresenter::presentRecordingRescueInspectionFailure(const std::exception_ptr& error, std::string_view)
{
    try {
        std::rethrow_exception(error);
    } catch (const RecordingRescueNoticeMetadataUnavailableError& unavailable) {
        m_services.errors.presentUnreadableRecordingRescueNotices(unavailable.rescueRootURL().lexically_normal().string(),
            unavailable.journalURL().lexically_normal().string());
    } catch (...) {
        m_services.errors.showError(errorDescription(error));
    }
}

void RecordingRescuePresenter::checkPendingRecordingRescueOnLaunchIfNeeded()
{
    if (m_hasCheckedOnLaunch)
        return;
    m_hasCheckedOnLaunch = true;

    // Kept by every step of the prompt; the prompt's task is over when the last one lets go, whether it
    // showed something, found nothing, or the state went away.
    struct PromptTask {
        std::promise<void> finished;
        ~PromptTask() { finished.set_value(); }
    };
    auto task = std::make_shared<PromptTask>();
    m_services.launchRescuePromptTask = task->finished.get_future().share();
    // Both steps run only while the state, and so this presenter, exists.
    m_host.onMain([this, task] {
        m_host.afterLaunchTask(m_services.lease.startupTask(), [this, task] {
            // Another copy holding the storage, or a failed start-up recovery, shows nothing.
            if (m_services.lease.state().phase != SharedRecoveryProcessLease::Phase::ready)
                return;
            presentPendingRecordingRescueIfAvailable(localized("Kestrovane found a recovered recording from the previous session"), false);
        });
    });
}

}
