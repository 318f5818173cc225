#include "app/state/AppState.h"

#include "app/state/recorders/ScreenRecorderControl.h"
#include "platform/error/ErrorDescription.h"
#include "platform/text/Localizer.h"

#include <algorithm>
#include <stdexcept>
#include <utility>

namespace kestrovane {

namespace {

const std::string messageSeparator = "\n\n";

std::string joined(const std::vector<std::string>& parts, const std::string& separator)
{
    std::string text;
    for (const auto& part : parts)
        text += (&part == &parts.front() ? "" : separator) + part;
    return text;
}

// Each path once, in ascending order, one a line.
std::string sortedDistinctPathLines(std::vector<std::string> paths)
{
    std::sort(paths.begin(), paths.end());
    paths.erase(std::unique(paths.begin(), paths.end()), paths.end());
    return joined(paths, "\n");
}

std::string localizedFormat(std::string_view format, std::initializer_list<std::string_view> values)
{
    return fillPlaceholders(Localizer::shared().localizedString(format), values);
}

}

void AppState::showError(const std::string& message)
{
    if (activeErrorPresentation && activeErrorPresentation->ordinaryErrorMessage == message)
        return;
    if (pendingOrdinaryErrorMessage == message)
        return;
    pendingOrdinaryErrorMessage = message;
    pendingOrdinaryErrorIsCaptureError = false;
    refreshPendingErrorPresentation();
}

void AppState::showRecoveryWarning(const std::string& message)
{
    const bool isOnScreen = activeErrorPresentation
        && std::ranges::find(activeErrorPresentation->recoveryWarningMessages, message) != activeErrorPresentation->recoveryWarningMessages.end();
    if (!isOnScreen && std::ranges::find(recoveryWarningMessages, message) == recoveryWarningMessages.end())
        recoveryWarningMessages.push_back(message);
    refreshPendingErrorPresentation();
}

void AppState::refreshPendingErrorPresentation()
{
    // The alert on screen keeps the published values as its start left them until it completes.
    if (activeErrorPresentation)
        return;
    auto messages = recoveryWarningMessages;
    if (pendingOrdinaryErrorMessage && std::ranges::find(messages, *pendingOrdinaryErrorMessage) == messages.end())
        messages.push_back(*pendingOrdinaryErrorMessage);
    errorMessage.set(messages.empty() ? std::nullopt : std::optional(joined(messages, messageSeparator)));
    showsError.set(!messages.empty());
}

std::optional<AppErrorPresentation> AppState::beginErrorPresentation()
{
    if (activeErrorPresentation || !showsError.get() || !errorMessage.get() || errorMessage.get()->empty())
        return std::nullopt;
    AppErrorPresentation presentation { Uuid::random(), *errorMessage.get(), std::exchange(recoveryWarningMessages, {}),
        std::exchange(pendingOrdinaryErrorMessage, std::nullopt) };
    pendingOrdinaryErrorIsCaptureError = false;
    activeErrorPresentation = presentation;
    showsError.set(false);
    errorMessage.set(std::nullopt);
    return presentation;
}

void AppState::completeErrorPresentation(const AppErrorPresentation& presentation)
{
    if (!activeErrorPresentation || activeErrorPresentation->id != presentation.id)
        return;
    activeErrorPresentation.reset();
    refreshPendingErrorPresentation();
}

void AppState::handleCaptureError(const std::exception& error)
{
    const auto& isDenied = services().isCapturePermissionDenied;
    if (isDenied && isDenied(error)) {
        // The permission gate of the toolbar follows the status and explains; an alert would repeat it.
        if (m_screenRecorder)
            m_screenRecorder->setPermissionStatus(ScreenRecorderControl::PermissionStatus::denied);
        pendingOrdinaryErrorMessage.reset();
        pendingOrdinaryErrorIsCaptureError = false;
        refreshPendingErrorPresentation();
        return;
    }
    const std::string message = errorDescription(error);
    showError(message);
    if (pendingOrdinaryErrorMessage == message)
        pendingOrdinaryErrorIsCaptureError = true;
}

void AppState::handleCaptureError(const std::exception_ptr& error)
{
    if (!error)
        return;
    try {
        std::rethrow_exception(error);
    } catch (const std::exception& failure) {
        handleCaptureError(failure);
    } catch (...) {
        handleCaptureError(std::runtime_error("The capture failed."));
    }
}

void AppState::withdrawPendingCaptureError()
{
    if (pendingOrdinaryErrorIsCaptureError) {
        pendingOrdinaryErrorMessage.reset();
        pendingOrdinaryErrorIsCaptureError = false;
    }
    refreshPendingErrorPresentation();
}

void AppState::presentUnreadableRecoveryJournal(const std::string& path, const std::vector<std::string>& retainedLegacyPaths)
{
    std::string message = localizedFormat("Kestrovane couldn’t read its recovery journal, so it skipped recovery cleanup. Don’t overwrite or "
                                          "delete files related to recent saves until you’ve reviewed this journal:\n%@",
        { path });
    if (!retainedLegacyPaths.empty()) {
        message += messageSeparator
            + localizedFormat("Kestrovane also found older recovery entries that it could not migrate. It did not move or delete these "
                              "locations; review them before overwriting anything:\n%@",
                { sortedDistinctPathLines(retainedLegacyPaths) });
    }
    showRecoveryWarning(message);
}

void AppState::presentUnreadableRecordingRecoveryJournals(const std::vector<std::string>& paths)
{
    if (paths.empty())
        return;
    showRecoveryWarning(localizedFormat("Kestrovane couldn’t verify its recording recovery records, so temporary recording cleanup was stopped. "
                                        "Don’t delete recent temporary recordings until you’ve reviewed these locations:\n%@",
        { sortedDistinctPathLines(paths) }));
}

void AppState::presentUnreadableRecoveryNotices(const std::string& path)
{
    showRecoveryWarning(
        localizedFormat("Kestrovane couldn’t read which recovery files you’ve reviewed. Your files were kept. Review this journal:\n%@", { path }));
}

void AppState::presentUnreadableRecordingRescueNotices(const std::string& rescueRootPath, const std::string& journalPath)
{
    showRecoveryWarning(localizedFormat("Kestrovane couldn’t verify its recovered-recording notices, so it did not mark any recovery as "
                                        "reviewed. Check this folder for recording files:\n%@\nRecovery journal:\n%@",
        { rescueRootPath, journalPath }));
}

}
