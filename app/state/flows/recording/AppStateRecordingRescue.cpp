#include "app/state/AppState.h"

#include "app/state/alerts/AppAlertPresenter.h"
#include "app/state/errors/AppErrorQueue.h"
#include "app/state/recorders/ScreenRecorderControl.h"
#include "app/state/windows/FolderRevealer.h"
#include "app/storage/durable/SharedRecoveryProcessLease.h"
#include "platform/error/ErrorDescription.h"
#include "platform/exec/Clock.h"
#include "platform/exec/MainExecutor.h"
#include "platform/log/Log.h"
#include "platform/text/Localizer.h"

#include <future>
#include <system_error>

namespace kestrovane {

namespace {

constexpr std::string_view launchCrashOrphanContext = "launch-crash-orphan";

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
bool presentPendingRescue(AppState& state, RecorderCompletionControl* recorder, std::string_view source,
    const std::optional<std::string>& title, bool automationOwned, const std::function<void(const RecordingRescueNotice&)>& acknowledge)
{
    if (!recorder)
        return false;
    const auto pending = pendingNotice(*recorder);
    if (automationOwned) {
        // Nothing is acknowledged: the notice stays for the user to see later.
        if (pending.inspectionError) {
            AppState::automationLogger().error("[auto] could not inspect pending " + std::string(source) + " rescue notice: "
                    + std::string(redactedLogValue),
                { privateField("error", errorDescription(pending.inspectionError)) });
        } else if (pending.notice) {
            state.logSuppressedRecordingRescue(*pending.notice, source);
        }
        return false;
    }
    if (pending.inspectionError) {
        state.presentRecordingRescueInspectionFailure(pending.inspectionError, source);
        return true;
    }
    if (!pending.notice)
        return false;
    state.presentRecordingRescueAlert(*pending.notice, title);
    try {
        acknowledge(*pending.notice);
    } catch (...) {
        // The notice stays pending and is offered again by a later presentation.
        state.presentRecordingRescueInspectionFailure(std::current_exception(), source);
    }
    return true;
}

}

bool AppState::presentPendingRecordingRescueIfAvailable(const std::optional<std::string>& title, bool automationOwned)
{
    auto* recorder = m_screenRecorder.get();
    return presentPendingRescue(*this, recorder, "screen", title, automationOwned,
        [recorder](const RecordingRescueNotice& notice) { recorder->acknowledgePendingRecordingRescueNotice(notice); });
}

bool AppState::presentPendingDeviceRecordingRescueIfAvailable(const std::optional<std::string>& title, bool automationOwned)
{
    auto* recorder = m_deviceCaptureRecorder.get();
    return presentPendingRescue(*this, recorder, "device", title, automationOwned, [this, recorder](const RecordingRescueNotice& notice) {
        recorder->rescueStore().acknowledgePendingNotice(notice, m_environment.clock.wallNow());
    });
}

void AppState::logSuppressedRecordingRescue(const RecordingRescueNotice& notice, std::string_view source)
{
    automationLogger().error("[auto] rescue notice left pending for the user (automation-owned " + std::string(source)
            + " completion, no modal shown): context=" + notice.manifest.context + " files="
            + std::to_string(notice.manifest.rescuedFiles.size()) + " directory=" + std::string(redactedLogValue),
        { privateField("directory", notice.directoryURL.string()) });
}

void AppState::presentRecordingRescueAlert(const RecordingRescueNotice& notice, const std::optional<std::string>& title)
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
    if (m_environment.alerts.presentChoices(messageText, informative, choices, AppAlertPresenter::Style::warning) == 0)
        revealInFinder(notice.directoryURL);
}

void AppState::revealInFinder(const std::filesystem::path& url)
{
    const auto path = url.lexically_normal();
    std::error_code error;
    if (std::filesystem::is_directory(path, error)) {
        m_environment.folderRevealer.revealFolder(path);
        return;
    }
    m_environment.folderRevealer.revealItem(path);
}

void AppState::presentRecordingRescueInspectionFailure(const std::exception_ptr& error, std::string_view)
{
    try {
        std::rethrow_exception(error);
    } catch (const RecordingRescueNoticeMetadataUnavailableError& unavailable) {
        errors().presentUnreadableRecordingRescueNotices(unavailable.rescueRootURL().lexically_normal().string(),
            unavailable.journalURL().lexically_normal().string());
    } catch (...) {
        errors().showError(errorDescription(error));
    }
}

void AppState::checkPendingRecordingRescueOnLaunchIfNeeded()
{
    if (hasCheckedPendingRecordingRescueOnLaunch)
        return;
    hasCheckedPendingRecordingRescueOnLaunch = true;

    // Kept by every step of the prompt; the prompt's task is over when the last one lets go, whether it
    // showed something, found nothing, or the state went away.
    struct PromptTask {
        std::promise<void> finished;
        ~PromptTask() { finished.set_value(); }
    };
    auto task = std::make_shared<PromptTask>();
    m_environment.launchRecord.launchRescuePromptTask = task->finished.get_future().share();
    onMain([task](AppState& state) {
        state.afterLaunchTask(state.m_environment.lease.startupTask(), [task](AppState& state) {
            // Another copy holding the storage, or a failed start-up recovery, shows nothing.
            if (state.m_environment.lease.state().phase != SharedRecoveryProcessLease::Phase::ready)
                return;
            state.presentPendingRecordingRescueIfAvailable(localized("Kestrovane found a recovered recording from the previous session"), false);
        });
    });
}

}
