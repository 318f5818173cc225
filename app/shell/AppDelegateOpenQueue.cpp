#include "app/shell/AppDelegate.h"

#include "app/shell/AppEnvironment.h"
#include "app/state/AppState.h"
#include "app/state/projects/ProjectOpener.h"
#include "platform/exec/Clock.h"
#include "platform/exec/MainExecutor.h"
#include "platform/text/FixedPointText.h"
#include "platform/text/Localizer.h"

#include <algorithm>
#include <cerrno>
#include <cctype>
#include <climits>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <sys/stat.h>
#include <unistd.h>

namespace kestrovane {

namespace {

bool isProjectURL(const Url& url)
{
    auto extension = url.pathExtension();
    std::transform(extension.begin(), extension.end(), extension.begin(), [](unsigned char c) { return std::tolower(c); });
    return extension == "kestrovane";
}

// The file with its symbolic links resolved, standardized; as it stands when it cannot be resolved.
Url resolvedFileURL(const Url& url)
{
    const auto path = url.localFilePath();
    if (!path)
        return url.standardizedFileUrl();
    std::unique_ptr<char, decltype(&std::free)> resolved(::realpath(path->c_str(), nullptr), &std::free);
    return resolved ? Url::fileUrl(resolved.get()).standardizedFileUrl() : url.standardizedFileUrl();
}

// Why the file cannot be opened, as the person reads it: the path, then what is wrong with it.
std::string unopenableFileMessage(const Url& url)
{
    const auto& localizer = Localizer::shared();
    const std::string path = url.localFilePath().value_or(url.path());
    struct stat status {};
    const char* reason = "It is not a movie or picture Kestrovane opens.";
    if (::stat(path.c_str(), &status) != 0)
        reason = errno == ENOENT || errno == ENOTDIR ? "It is missing." : "It can\u2019t be read.";
    else if (!S_ISREG(status.st_mode))
        reason = "It is not a regular file.";
    else if (::access(path.c_str(), R_OK) != 0)
        reason = "It can\u2019t be read.";
    return fillPlaceholders(localizer.localizedString("\u201C%@\u201D couldn\u2019t be opened."), { path }) + " "
        + localizer.localizedString(reason);
}

}

bool AppDelegate::isMediaURL(const Url& url) const
{
    return (m_services.isReadableSourceImageFile && m_services.isReadableSourceImageFile(url))
        || (m_services.isVideoImportURL && m_services.isVideoImportURL(url));
}

void AppDelegate::enqueueDocumentOpenURLs(const std::vector<Url>& urls)
{
    std::vector<Url> newProjects;
    for (const auto& url : urls) {
        if (!url.isFileUrl() || !isProjectURL(url))
            continue;
        auto standardized = url.standardizedFileUrl();
        if (m_pendingProjectOpenURLs.insert(standardized.string()).second)
            newProjects.push_back(std::move(standardized));
    }
    std::optional<Url> mediaFile;
    if (newProjects.empty()) {
        const auto found = std::find_if(urls.begin(), urls.end(), [this](const Url& url) {
            return url.isFileUrl() && !isProjectURL(url) && isMediaURL(url);
        });
        if (found != urls.end())
            mediaFile = resolvedFileURL(*found);
    }
    // Only the first such file is told: one alert per batch, whatever else it held.
    const auto unopenable = std::find_if(urls.begin(), urls.end(), [this](const Url& url) {
        return url.isFileUrl() && !isProjectURL(url) && !isMediaURL(url);
    });
    if (unopenable != urls.end())
        refuseDocumentOpenURL(*unopenable);
    if (newProjects.empty() && !mediaFile)
        return;

    if (m_hasFinishedLaunching) {
        hideHomeToolbar();
        if (!newProjects.empty()) {
            m_pendingProjectOpenCount += static_cast<long>(newProjects.size());
            openProjectURLs(newProjects);
        }
        if (mediaFile)
            openMediaImportURL(*mediaFile);
        return;
    }
    m_pendingProjectOpenCount += static_cast<long>(newProjects.size());
    m_queuedProjectOpenURLs.insert(m_queuedProjectOpenURLs.end(), newProjects.begin(), newProjects.end());
    if (!m_queuedMediaImportURL)
        m_queuedMediaImportURL = mediaFile;
    // The install copy gives way: the launch then continues in this process and opens what arrived.
    if (m_services.launchGate.phase() == AppLaunchPhase::copying)
        m_services.launchGate.cancelCopyTask();
}

void AppDelegate::processQueuedProjectOpenURLs()
{
    if (m_queuedProjectOpenURLs.empty())
        return;
    const double startedAt = m_services.clock.hostNow();
    const auto urls = std::exchange(m_queuedProjectOpenURLs, {});
    openProjectURLs(urls);
    startupLogger().info("queued project opens processed elapsed=%.*fms count=%{public}ld",
        { publicField("elapsed", fixedPointText((m_services.clock.hostNow() - startedAt) * 1000.0, 2)),
            publicField("count", static_cast<std::int64_t>(urls.size())) });
}

void AppDelegate::processQueuedMediaImportURLs()
{
    if (auto url = std::exchange(m_queuedMediaImportURL, std::nullopt))
        openMediaImportURL(*url);
    if (auto refusal = std::exchange(m_queuedOpenRefusal, std::nullopt))
        showError(*refusal);
}

void AppDelegate::refuseDocumentOpenURL(const Url& url)
{
    auto message = unopenableFileMessage(url);
    if (m_hasFinishedLaunching)
        showError(message);
    else if (!m_queuedOpenRefusal)
        m_queuedOpenRefusal = std::move(message);
}

void AppDelegate::openProjectURLs(const std::vector<Url>& urls)
{
    // One task each, not awaited: the count holds them until each finishes.
    for (const auto& url : urls) {
        m_services.mainExecutor.post([this, self = m_self, url] {
            if (!*self)
                return;
            appState().projectOpener().openProject(url, std::nullopt);
            finishProjectOpen(url);
        });
    }
}

void AppDelegate::openMediaImportURL(const Url& url)
{
    m_services.mainExecutor.post([this, self = m_self, url] {
        if (*self && m_services.importMediaForEditing)
            m_services.importMediaForEditing(appState(), url);
    });
}

void AppDelegate::finishProjectOpen(const Url& url)
{
    m_pendingProjectOpenURLs.erase(url.string());
    if (m_pendingProjectOpenCount >= 2) {
        --m_pendingProjectOpenCount;
        return;
    }
    m_pendingProjectOpenCount = 0;
    if (hasVisibleEditorWindow())
        return;
    // The last open left no editor on screen (it failed, say): the application keeps a window.
    configureMainWindow();
}

}
