#include "app/state/errors/AppErrorQueue.h"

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

AppErrorQueue::AppErrorQueue(Signal<>& objectWillChange, Host& host)
    : m_host(host)
    , m_errorMessage(objectWillChange)
    , m_showsError(objectWillChange, false)
{
}

void AppErrorQueue::showError(const std::string& message)
{
    if (m_activeErrorPresentation && m_activeErrorPresentation->ordinaryErrorMessage == message)
        return;
    if (m_pendingOrdinaryErrorMessage == message)
        return;
    m_pendingOrdinaryErrorMessage = message;
    m_pendingOrdinaryErrorIsCaptureError = false;
    refreshPendingErrorPresentation();
}

void AppErrorQueue::showOpenFailure(const std::string& message)
{
    if (std::ranges::find(m_pendingOpenFailureMessages, message) == m_pendingOpenFailureMessages.end())
        m_pendingOpenFailureMessages.push_back(message);
    refreshPendingErrorPresentation();
}

void AppErrorQueue::showRecoveryWarning(const std::string& message)
{
    const bool isOnScreen = m_activeErrorPresentation
        && std::ranges::find(m_activeErrorPresentation->recoveryWarningMessages, message) != m_activeErrorPresentation->recoveryWarningMessages.end();
    if (!isOnScreen && std::ranges::find(m_recoveryWarningMessages, message) == m_recoveryWarningMessages.end())
        m_recoveryWarningMessages.push_back(message);
    refreshPendingErrorPresentation();
}

void AppErrorQueue::refreshPendingErrorPresentation()
{
    // The alert on screen keeps the published values as its start left them until it completes.
    if (m_activeErrorPresentation)
        return;
    auto messages = m_recoveryWarningMessages;
    if (m_pendingOrdinaryErrorMessage && std::ranges::find(messages, *m_pendingOrdinaryErrorMessage) == messages.end())
        messages.push_back(*m_pendingOrdinaryErrorMessage);
    messages.insert(messages.end(), m_pendingOpenFailureMessages.begin(), m_pendingOpenFailureMessages.end());
    m_errorMessage.set(messages.empty() ? std::nullopt : std::optional(joined(messages, messageSeparator)));
    m_showsError.set(!messages.empty());
}

std::optional<AppErrorPresentation> AppErrorQueue::beginErrorPresentation()
{
    if (m_activeErrorPresentation || !m_showsError.get() || !m_errorMessage.get() || m_errorMessage.get()->empty())
        return std::nullopt;
    AppErrorPresentation presentation { Uuid::random(), *m_errorMessage.get(), std::exchange(m_recoveryWarningMessages, {}),
        std::exchange(m_pendingOrdinaryErrorMessage, std::nullopt), std::exchange(m_pendingOpenFailureMessages, {}) };
    m_pendingOrdinaryErrorIsCaptureError = false;
    m_activeErrorPresentation = presentation;
    m_showsError.set(false);
    m_errorMessage.set(std::nullopt);
    return presentation;
}

void AppErrorQueue::completeErrorPresentation(const AppErrorPresentation& presentation)
{
    if (!m_activeErrorPresentation || m_activeErrorPresentation->id != presentation.id)
        return;
    m_activeErrorPresentation.reset();
    refreshPendingErrorPresentation();
}

void AppErrorQueue::handleCaptureError(const std::exception& error)
{
    if (m_host.isCapturePermissionDenied(error)) {
        // The permission gate of the toolbar follows the status and explains; an alert would repeat it.
        m_host.markScreenPermissionDenied();
        withdrawPendingError();
        return;
    }
    const std::string message = errorDescription(error);
    showError(message);
    if (m_pendingOrdinaryErrorMessage == message)
        m_pendingOrdinaryErrorIsCaptureError = true;
}

void AppErrorQueue::handleCaptureError(const std::exception_ptr& error)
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

void AppErrorQueue::withdrawPendingCaptureError()
{
    if (m_pendingOrdinaryErrorIsCaptureError) {
        m_pendingOrdinaryErrorMessage.reset();
        m_pendingOrdinaryErrorIsCaptureError = false;
    }
    refreshPendingErrorPresentation();
}

void AppErrorQueue::withdrawPendingError()
{
    m_pendingOrdinaryErrorMessage.reset();
    m_pendingOrdinaryErrorIsCaptureError = false;
    refreshPendingErrorPresentation();
}

void AppErrorQueue::presentUnreadableRecoveryJournal(const std::string& path, const std::vector<std::string>& retainedLegacyPaths)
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

void AppErrorQueue::presentUnreadableRecordingRecoveryJournals(const std::vector<std::string>& paths)
{
    if (paths.empty())
        return;
    showRecoveryWarning(localizedFormat("Kestrovane couldn’t verify its recording recovery records, so temporary recording cleanup was stopped. "
                                        "Don’t delete recent temporary recordings until you’ve reviewed these locations:\n%@",
        { sortedDistinctPathLines(paths) }));
}

void AppErrorQueue::presentUnreadableRecoveryNotices(const std::string& path)
{
    showRecoveryWarning(
        localizedFormat("Kestrovane couldn’t read which recovery files you’ve reviewed. Your files were kept. Review this journal:\n%@", { path }));
}

void AppErrorQueue::presentUnreadableRecordingRescueNotices(const std::string& rescueRootPath, const std::string& journalPath)
{
    showRecoveryWarning(localizedFormat("Kestrovane couldn’t verify its recovered-recording notices, so it did not mark any recovery as "
                                        "reviewed. Check this folder for recording files:\n%@\nRecovery journal:\n%@",
        { rescueRootPath, journalPath }));
}

}
