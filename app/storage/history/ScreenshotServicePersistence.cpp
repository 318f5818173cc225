#include "app/storage/history/ScreenshotService.h"

#include "app/model/project/ProjectNaming.h"
#include "app/model/project/ScreenshotFilenameFactory.h"
#include "app/storage/durable/SharedRecoveryProcessLease.h"
#include "app/storage/history/ScreenshotError.h"
#include "platform/defaults/UserDefaults.h"
#include "platform/error/ErrorDescription.h"
#include "platform/exec/Clock.h"
#include "platform/exec/MainExecutor.h"
#include "platform/exec/WorkerPool.h"
#include "platform/fs/FileSystem.h"
#include "platform/fs/PathExtension.h"
#include "platform/fs/PathResolution.h"
#include "platform/fs/PosixError.h"
#include "platform/image/PngEncoder.h"
#include "platform/log/Log.h"
#include "platform/uuid/Uuid.h"

#include <QImage>
#include <fcntl.h>

namespace kestrovane {

namespace {

constexpr mode_t historyFolderMode = 0700;
// Folders made for a destination elsewhere, and the files themselves, get the usual desktop modes;
// the History folder alone is private, as its storage folder is.
constexpr mode_t otherFolderMode = 0755;
constexpr mode_t pictureFileMode = 0644;
constexpr int exclusiveCreation = O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC;

void requireReady(SharedRecoveryProcessLease* lease)
{
    if (lease)
        lease->requireReadyForNewOperation();
}

std::optional<std::string> encodedHistoryPng(const QImage& image, double sourcePixelScale)
{
    const double dpi = ScreenshotService::historyDPI(sourcePixelScale);
    return PngEncoder::encoded(image, ImageDestinationProperties { dpi, dpi, std::nullopt });
}

std::string temporaryName(const std::filesystem::path& destination)
{
    const std::string name = destination.filename().string();
    const auto extension = splitPathExtension(name).extension;
    return ScreenshotService::temporaryFilePrefix + Uuid::random().string() + "." + std::string(extension.empty() ? "png" : extension);
}

std::string numberedName(const std::string& base, std::uint64_t counter)
{
    return counter == 1 ? base + ".png" : base + " " + std::to_string(counter) + ".png";
}

Iso8601::Instant instantOf(FileTime time)
{
    return Iso8601::Instant(std::chrono::seconds(time.seconds) + std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::nanoseconds(time.nanoseconds)));
}

}

// The picture's PNG data, encoded ahead (off the main thread) or when the write needs it.
struct ScreenshotService::EncodedPicture {
    std::function<std::optional<std::string>()> bytes;
};

std::filesystem::path ScreenshotService::historyDirectoryURL(bool createIfNeeded, SharedRecoveryProcessLease* lease) const
{
    const auto folder = m_environment.storageDirectory / historyDirectoryName;
    if (createIfNeeded)
        openHistoryFolder(lease);
    return folder;
}

FileDescriptor ScreenshotService::openHistoryFolder(SharedRecoveryProcessLease* lease) const
{
    requireReady(lease);
    return m_environment.fileSystem.openOrCreateDirectories(m_environment.storageDirectory / historyDirectoryName, historyFolderMode);
}

std::string ScreenshotService::historyBaseName() const
{
    return defaultProjectName(MediaKind::screenshot, m_environment.clock.wallNow(), *m_environment.defaults);
}

std::filesystem::path ScreenshotService::makeHistoryURL(SharedRecoveryProcessLease* lease) const
{
    requireReady(lease);
    const auto folder = historyDirectoryURL(true, lease);
    scheduleHistoryCleanup(AppPreferences::screenshotHistoryRetention(*m_environment.defaults), lease);
    return ScreenshotFilenameFactory::uniqueURL(folder / (historyBaseName() + ".png"), m_environment.fileSystem);
}

std::filesystem::path ScreenshotService::makeReservedHistoryURL(SharedRecoveryProcessLease* lease) const
{
    requireReady(lease);
    const auto folderURL = historyDirectoryURL(true, lease);
    scheduleHistoryCleanup(AppPreferences::screenshotHistoryRetention(*m_environment.defaults), lease);
    const auto base = historyBaseName();
    auto& fileSystem = m_environment.fileSystem;
    const auto folder = openHistoryFolder(lease);
    for (std::uint64_t counter = 1;; ++counter) {
        const auto name = numberedName(base, counter);
        try {
            fileSystem.openAt(folder.get(), name, exclusiveCreation, pictureFileMode);
            return folderURL / name;
        } catch (const PosixError&) {
        }
        // Taken by someone else: the next counter. Any other failure leaves no name to take.
        bool taken = false;
        try {
            taken = fileSystem.statusAtIfPresent(folder.get(), name).has_value();
        } catch (const PosixError&) {
        }
        if (!taken)
            throw ScreenshotError::saveFailed();
    }
}

void ScreenshotService::writeImageToHistory(const QImage& image, double sourcePixelScale, const std::filesystem::path& to,
    bool replacingReservedFile, SharedRecoveryProcessLease* lease) const
{
    writeEncodedPicture({ [&] { return encodedHistoryPng(image, sourcePixelScale); } }, to, replacingReservedFile, lease);
}

void ScreenshotService::writeEncodedPicture(const EncodedPicture& picture, const std::filesystem::path& to, bool replacingReservedFile,
    SharedRecoveryProcessLease* lease) const
{
    requireReady(lease);
    auto& fileSystem = m_environment.fileSystem;
    const auto parent = to.parent_path();
    const bool isHistory = standardizedFilePath(parent.string()) == standardizedFilePath(historyDirectoryURL(false, nullptr).string());
    const auto folder = fileSystem.openOrCreateDirectories(parent, isHistory ? historyFolderMode : otherFolderMode);
    const std::string destinationName = to.filename().string();
    if (destinationName.empty() || destinationName == "." || destinationName == "..")
        throw ScreenshotError::saveFailed();

    const std::string temporary = temporaryName(to);
    FileDescriptor file;
    try {
        file = fileSystem.openAt(folder.get(), temporary, exclusiveCreation, pictureFileMode);
    } catch (const PosixError&) {
        throw ScreenshotError::saveFailed();
    }
    try {
        const auto bytes = picture.bytes();
        if (!bytes)
            throw ScreenshotError::saveFailed();
        fileSystem.write(file.get(), *bytes);
        // Flushed before it takes the name, so a crash never leaves a History name on a short file.
        fileSystem.sync(file.get());
        file.reset();
    } catch (const std::exception&) {
        file.reset();
        try {
            fileSystem.unlinkAt(folder.get(), temporary);
        } catch (const std::exception& removal) {
            persistenceLog().error("Failed to remove partial screenshot file: %{private}s", { privateField("error", errorDescription(removal)) });
        }
        throw ScreenshotError::saveFailed();
    }
    placeTemporaryFile(folder.get(), temporary, destinationName, replacingReservedFile);
    fileSystem.sync(folder.get());
}

// The finished file takes the destination's name in one rename. It replaces nothing but the empty
// placeholder that a reservation made; whatever else holds the name is kept, and the temporary goes.
void ScreenshotService::placeTemporaryFile(int folder, const std::string& temporary, const std::string& destination, bool replacingReservedFile) const
{
    auto& fileSystem = m_environment.fileSystem;
    try {
        const auto existing = replacingReservedFile ? fileSystem.statusAtIfPresent(folder, destination) : std::nullopt;
        if (!existing)
            fileSystem.moveNoReplace(folder, temporary, folder, destination);
        else if (existing->isRegularFile() && existing->size == 0)
            fileSystem.renameAt(folder, temporary, folder, destination);
        else
            throw ScreenshotError::saveFailed();
        return;
    } catch (const std::exception&) {
    }
    try {
        fileSystem.unlinkAt(folder, temporary);
    } catch (const std::exception&) {
    }
    throw ScreenshotError::saveFailed();
}

std::filesystem::path ScreenshotService::moveCapturedFileToHistory(const std::filesystem::path& from, const QImage& fallbackImage,
    double sourcePixelScale, SharedRecoveryProcessLease* lease) const
{
    auto& fileSystem = m_environment.fileSystem;
    requireReady(lease);
    const auto destination = makeHistoryURL(lease);
    try {
        // Never across file systems and never over a name: either is a failed move, and the picture
        // is written anew instead.
        fileSystem.renameNoReplace(AT_FDCWD, from.string(), AT_FDCWD, destination.string());
        return destination;
    } catch (const std::exception& error) {
        persistenceLog().error("Failed to move captured screenshot into History, falling back to rewrite: %{private}s",
            { privateField("error", errorDescription(error)) });
    }
    requireReady(lease);
    const auto rewritten = makeHistoryURL(lease);
    writeImageToHistory(fallbackImage, sourcePixelScale, rewritten, false, lease);
    try {
        fileSystem.unlinkAt(AT_FDCWD, from.string());
    } catch (const std::exception&) {
    }
    return rewritten;
}

ScreenshotCaptureResult ScreenshotService::deferredHistoryResult(std::shared_ptr<const QImage> image, double sourcePixelScale,
    std::optional<Rect> capturedWindowArea, SharedRecoveryProcessLease* lease) const
{
    requireReady(lease);
    const auto url = makeReservedHistoryURL(lease);
    ScreenshotCapturePersistence persistence { [service = *this, image, sourcePixelScale, url, lease] {
        return service.startDeferredWrite(image, sourcePixelScale, url, lease);
    } };
    return { std::move(image), url, sourcePixelScale, std::move(persistence), capturedWindowArea };
}

// The PNG data is encoded on a worker; the write itself, like every change of the folder, runs on the
// main thread. A write that fails before the rename leaves the empty placeholder for a clean-up.
Future<std::filesystem::path> ScreenshotService::startDeferredWrite(std::shared_ptr<const QImage> image, double sourcePixelScale,
    const std::filesystem::path& url, SharedRecoveryProcessLease* lease) const
{
    auto promise = std::make_shared<Promise<std::filesystem::path>>();
    auto future = promise->future();
    m_environment.workers.submit([service = *this, image = std::move(image), sourcePixelScale, url, lease, promise] {
        auto bytes = std::make_shared<const std::optional<std::string>>(image ? encodedHistoryPng(*image, sourcePixelScale) : std::nullopt);
        service.m_environment.mainExecutor.post([service, bytes, url, lease, promise] {
            try {
                service.writeEncodedPicture({ [&] { return *bytes; } }, url, true, lease);
                promise->setValue(url);
            } catch (...) {
                promise->setError(std::current_exception());
            }
        });
    });
    return future;
}

void ScreenshotService::scheduleHistoryCleanup(Retention retention, SharedRecoveryProcessLease* lease) const
{
    if (!permitsHistoryMutation(lease))
        return;
    m_environment.workers.submit([service = *this, retention, lease] {
        const auto now = service.m_environment.clock.wallNow();
        service.m_environment.mainExecutor.post([service, retention, now, lease] { service.cleanupHistory(retention, now, std::nullopt, lease); });
    });
}

int ScreenshotService::cleanupHistory(Retention retention, Iso8601::Instant now, const std::optional<std::filesystem::path>& directoryURL,
    SharedRecoveryProcessLease* lease) const
{
    if (!permitsHistoryMutation(lease) || retention == Retention::never)
        return 0;
    const double span = retention == Retention::sevenDays ? sevenDaysSeconds : thirtyDaysSeconds;
    const auto folderURL = directoryURL ? *directoryURL : historyDirectoryURL(false, lease);
    auto& fileSystem = m_environment.fileSystem;

    // A folder that is missing or cannot be listed has nothing to clean.
    std::optional<FileDescriptor> folder;
    std::vector<DirectoryEntry> entries;
    try {
        folder = fileSystem.openAtIfPresent(AT_FDCWD, folderURL.string(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        if (!folder)
            return 0;
        entries = fileSystem.listDirectory(folder->get());
    } catch (const std::exception&) {
        return 0;
    }

    const auto cutoff = now - std::chrono::seconds(static_cast<std::int64_t>(span));
    int removed = 0;
    for (const auto& entry : entries) {
        const auto created = entryCreation(folder->get(), entry.name);
        if (!created) {
            persistenceLog().error("Kept a screenshot whose age cannot be read: %{private}s", { privateField("name", entry.name) });
            continue;
        }
        if (*created >= cutoff)
            continue;
        try {
            if (!directoryURL || lease) {
                removed += removeOwnedHistoryItem(folderURL / entry.name, lease, FolderSync::byCaller) ? 1 : 0;
            } else {
                fileSystem.removeTreeNoFollow(folder->get(), entry.name);
                ++removed;
            }
        } catch (const std::exception& error) {
            persistenceLog().error("Failed to clean up old screenshot: %{private}s – %{private}s",
                { privateField("name", entry.name), privateField("error", errorDescription(error)) });
        }
    }
    // One flush makes every removal durable; a pass cut short by a crash is simply repeated by the next.
    if (removed > 0) {
        try {
            fileSystem.sync(folder->get());
        } catch (const std::exception& error) {
            persistenceLog().error("Failed to clean up old screenshot: %{private}s – %{private}s",
                { privateField("name", folderURL.filename().string()), privateField("error", errorDescription(error)) });
        }
    }
    return removed;
}

// When the entry came to be: its birth time where the file system reports one, else its last change
// of content (NFS and many FUSE and overlay mounts report no birth, and counting those as ancient
// would remove fresh captures). None for an entry that cannot be inspected or has neither time: such
// an entry is kept, as nothing says it is old.
std::optional<Iso8601::Instant> ScreenshotService::entryCreation(int folder, const std::string& name) const
{
    try {
        const auto status = m_environment.fileSystem.statusAt(folder, name);
        const FileTime time = status.birth != FileTime {} ? status.birth : status.modification;
        if (time == FileTime {})
            return std::nullopt;
        return instantOf(time);
    } catch (const std::exception&) {
        return std::nullopt;
    }
}

}
