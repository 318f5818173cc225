#pragma once

#include "app/model/project/AppPreferences.h"
#include "app/storage/history/ScreenshotCaptureResult.h"
#include "platform/fs/FileDescriptor.h"
#include "platform/geometry/Size.h"
#include "platform/time/Iso8601.h"

#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>

class QImage;

namespace kestrovane {

class Clock;
class FileSystem;
class Log;
class MainExecutor;
class SharedRecoveryProcessLease;
class UserDefaults;
class WorkerPool;

// The screenshot history: the flat folder "History" in the storage folder where every capture is kept
// as a PNG file. New names carry the user's file-name base and the local date and time; a name is
// either only found free or reserved by creating an empty file exclusively; pictures are written
// through a flushed hidden temporary file and never replace a history file other than an empty
// placeholder; old files go by the retention preference; single files are removed or trashed through
// descriptors, and only when they are the user's own single-link regular files.
//
// Every operation runs on the main thread, so that all changes of the folder are serialised. The
// lease, where one is given, is checked before anything changes: new files need it ready, removals
// need mutation ownership, and its error is passed on unchanged. Failures throw ScreenshotError, the
// lease's error or the file system's PosixError.
class ScreenshotService {
public:
    // Moves a file to the user's trash and answers where it went.
    using Trash = std::function<std::optional<std::filesystem::path>(const std::filesystem::path&)>;
    using Retention = AppPreferences::ScreenshotHistoryRetention;

    struct Environment {
        FileSystem& fileSystem;
        // Names and clean-ups read its wall clock.
        const Clock& clock;
        MainExecutor& mainExecutor;
        // Deferred writes encode their PNG data here, and clean-ups start here.
        WorkerPool& workers;
        // Holds the file-name base and the retention preference.
        std::shared_ptr<UserDefaults> defaults;
        // The parent of "History".
        std::filesystem::path storageDirectory;
        // The freedesktop trash when none is given.
        Trash trash;
    };

    static constexpr const char* historyDirectoryName = "History";
    static constexpr const char* temporaryFilePrefix = ".kestrovane-history-";
    static constexpr double sevenDaysSeconds = 604'800;
    static constexpr double thirtyDaysSeconds = 2'592'000;

    explicit ScreenshotService(Environment);

    // Device pixels per point from an image's pixel size and its size in points: the mean of the two
    // axis ratios, snapped to a whole number or a half within 0.08, else to hundredths; at least 1,
    // and 1 for any degenerate or non-finite size.
    static double derivedPixelScale(int pixelWidth, int pixelHeight, Size logicalSize);
    // A measured scale snapped to the nearest whole number, else half, when within 0.08 of it (halves
    // away from zero), else rounded to hundredths.
    static double snappedPixelScale(double);
    // 72 × max(scale, 1), or 72 for a scale that is not a number or infinite.
    static double historyDPI(double sourcePixelScale);

    // The folder; with createIfNeeded, after a ready check, created with its missing parents.
    std::filesystem::path historyDirectoryURL(bool createIfNeeded, SharedRecoveryProcessLease*) const;
    // A history file name free at the time of the call ("<base>_<date>.png", then " 2", " 3", ...);
    // nothing is created. Schedules a clean-up with the stored retention.
    std::filesystem::path makeHistoryURL(SharedRecoveryProcessLease*) const;
    // As makeHistoryURL, but the name is taken by creating an empty file at it exclusively, moving
    // on to the next counter while the name is taken.
    std::filesystem::path makeReservedHistoryURL(SharedRecoveryProcessLease*) const;
    // Writes the picture as PNG data (whatever the extension) with the scale's resolution, through a
    // flushed temporary file beside the destination. The destination must be free, or, with
    // replacingReservedFile, free or still an empty regular file; an existing file is never replaced
    // otherwise and no temporary file is left behind. Works for a destination outside History too.
    void writeImageToHistory(const QImage&, double sourcePixelScale, const std::filesystem::path& to, bool replacingReservedFile,
        SharedRecoveryProcessLease*) const;
    // Moves a captured file into a new history name, never replacing one; when the move fails (also
    // across file systems) the fallback picture is written to a new name instead and the file removed.
    std::filesystem::path moveCapturedFileToHistory(const std::filesystem::path& from, const QImage& fallbackImage, double sourcePixelScale,
        SharedRecoveryProcessLease*) const;
    // Reserves a history name and answers a result whose persistence writes the picture into it.
    ScreenshotCaptureResult deferredHistoryResult(std::shared_ptr<const QImage>, double sourcePixelScale, std::optional<Rect> capturedWindowArea,
        SharedRecoveryProcessLease*) const;

    // Starts a clean-up in the background (it runs on the main thread) when mutation is permitted.
    void scheduleHistoryCleanup(Retention, SharedRecoveryProcessLease*) const;
    // Removes the entries of the folder (History when none is given) that are strictly older than the
    // retention; answers how many went. Entries that fail are logged and skipped. The folder is
    // flushed once, after the last removal.
    int cleanupHistory(Retention, Iso8601::Instant now, const std::optional<std::filesystem::path>& directoryURL,
        SharedRecoveryProcessLease*) const;

    // Deletes one history file; false when it was already gone.
    bool removeOwnedHistoryItem(const std::filesystem::path&, SharedRecoveryProcessLease*) const;
    // Moves one history file to the trash (the environment's unless one is given); its new path, or
    // none when the file was already gone.
    std::optional<std::filesystem::path> trashOwnedHistoryItem(const std::filesystem::path&, SharedRecoveryProcessLease*) const;
    std::optional<std::filesystem::path> trashOwnedHistoryItem(const std::filesystem::path&, SharedRecoveryProcessLease*, const Trash&) const;
    // The standardized file, when it names a direct child of the history folder; saveFailed otherwise.
    std::filesystem::path validatedOwnedHistoryCandidate(const std::filesystem::path&) const;
    // No lease, or a lease whose ownership check passes; a failing check is logged.
    static bool permitsHistoryMutation(SharedRecoveryProcessLease*);

    // The log of every history failure.
    static const Log& persistenceLog();

private:
    struct EncodedPicture;

    std::string historyBaseName() const;
    FileDescriptor openHistoryFolder(SharedRecoveryProcessLease*) const;
    void writeEncodedPicture(const EncodedPicture&, const std::filesystem::path& to, bool replacingReservedFile, SharedRecoveryProcessLease*) const;
    void placeTemporaryFile(int folder, const std::string& temporaryName, const std::string& destinationName, bool replacingReservedFile) const;
    Future<std::filesystem::path> startDeferredWrite(std::shared_ptr<const QImage>, double sourcePixelScale, const std::filesystem::path& url,
        SharedRecoveryProcessLease*) const;
    std::optional<Iso8601::Instant> entryCreation(int folder, const std::string& name) const;

    // Descriptor work relative to the storage folder: the lease's descriptor, or without a lease the
    // folder opened by path (none when it does not exist).
    static int leaseRootDescriptor(SharedRecoveryProcessLease&);
    std::optional<FileDescriptor> openStorageDirectoryIfPresent() const;
    std::optional<std::filesystem::path> trashOwnedHistoryEntry(const std::filesystem::path&, int fromRootDescriptor, const Trash&) const;
    std::optional<FileDescriptor> openValidatedHistoryDirectory(int fromRootDescriptor) const;
    std::optional<FileDescriptor> openValidatedOwnedHistoryFile(const std::string& name, int historyDescriptor) const;
    // Each removal of its own flushes the folder; a clean-up flushes it once at its end instead.
    enum class FolderSync { afterRemoval, byCaller };
    bool removeOwnedHistoryItem(const std::filesystem::path&, SharedRecoveryProcessLease*, FolderSync) const;
    bool removeOwnedHistoryEntry(const std::string& name, int fromRootDescriptor, FolderSync) const;

    Environment m_environment;
};

}
