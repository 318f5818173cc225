#include "app/setup/AppInstallHandoff.h"

#include "platform/fs/FileDescriptor.h"
#include "platform/fs/FileSystem.h"
#include "platform/fs/PathResolution.h"
#include "platform/fs/PosixError.h"
#include "platform/json/JsonParsing.h"
#include "platform/paths/Paths.h"

#include <array>
#include <cerrno>
#include <cstdlib>
#include <fcntl.h>
#include <nlohmann/json.hpp>
#include <sys/stat.h>
#include <unistd.h>

namespace kestrovane {

namespace {

constexpr std::string_view receiptPrefix = "Kestrovane-install-handoff-";
constexpr const char* requestName = "request";
constexpr const char* decisionName = "decision";

constexpr std::array<std::pair<AppInstallHandoff::Decision, std::string_view>, 3> decisionRawValues { {
    { AppInstallHandoff::Decision::pending, "pending" },
    { AppInstallHandoff::Decision::committed, "committed" },
    { AppInstallHandoff::Decision::cancelled, "cancelled" },
} };

std::string_view rawValue(AppInstallHandoff::Decision decision)
{
    for (const auto& [value, raw] : decisionRawValues)
        if (value == decision)
            return raw;
    return {};
}

std::optional<AppInstallHandoff::Decision> decisionFromRawValue(std::string_view text)
{
    for (const auto& [value, raw] : decisionRawValues)
        if (raw == text)
            return value;
    return std::nullopt;
}

bool isPrivate(const struct stat& status)
{
    return status.st_uid == ::geteuid() && (status.st_mode & 077) == 0;
}

std::string resolvedPath(const Url& url)
{
    return symlinkResolvedFilePath(url.localFilePath().value_or(url.path()));
}

// The receipt folder, opened only when it is a real folder of this user that nobody else may enter.
FileDescriptor openPrivateReceipt(const std::string& path)
{
    FileDescriptor folder(::open(path.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    struct stat status {};
    if (!folder || ::fstat(folder.get(), &status) != 0 || !S_ISDIR(status.st_mode) || !isPrivate(status))
        return {};
    return folder;
}

std::optional<std::string> readPrivateFile(int folder, const char* name)
{
    FileDescriptor file(::openat(folder, name, O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
    struct stat status {};
    if (!file || ::fstat(file.get(), &status) != 0 || !S_ISREG(status.st_mode) || !isPrivate(status))
        return std::nullopt;
    if (status.st_size < 1 || static_cast<std::size_t>(status.st_size) > AppInstallHandoff::maximumPrivateFileSize)
        return std::nullopt;
    std::string bytes(static_cast<std::size_t>(status.st_size), '\0');
    // One read must give it all: a file still being written counts as absent.
    if (::read(file.get(), bytes.data(), bytes.size()) != static_cast<ssize_t>(bytes.size()))
        return std::nullopt;
    return bytes;
}

}

std::string appInstallHandoffRuntimeDirectory()
{
    const char* runtime = std::getenv("XDG_RUNTIME_DIR");
    std::string folder = runtime && runtime[0] == '/' ? std::string(runtime) : Paths::temporaryDirectory().string();
    return symlinkResolvedFilePath(folder);
}

Url AppInstallHandoff::receiptDirectory() const
{
    return Url::fileUrl(appInstallHandoffRuntimeDirectory()).appendingPathComponent(std::string(receiptPrefix) + identifier.string());
}

bool AppInstallHandoff::matchesParent(std::int32_t pid, std::optional<double> launchDate, const std::optional<Url>& bundleURL) const
{
    if (pid != parentPID || !launchDate || *launchDate != parentLaunchDate || !bundleURL)
        return false;
    return resolvedPath(*bundleURL) == source.path();
}

bool AppInstallHandoff::isExpectedDestination(const Url& bundleURL, const Url& home, const AppInstallRoots& roots) const
{
    auto path = resolvedPath(bundleURL);
    if (path != destination.path())
        return false;
    // The roots the copy is made into: a copy in the system root must be accepted as well.
    auto parent = std::filesystem::path(path).parent_path().string();
    return parent == roots.systemRoot.standardizedPath() || parent == AppInstallRoots::userRoot(home).standardizedPath();
}

namespace {

// The receipt folder when it matches the record, else nothing.
FileDescriptor openMatchingReceipt(const AppInstallHandoff& record)
{
    auto folder = openPrivateReceipt(record.receiptDirectory().path());
    if (!folder)
        return {};
    auto request = readPrivateFile(folder.get(), requestName);
    if (!request)
        return {};
    try {
        if (AppInstallHandoff::decode(parseJson(*request)) == record)
            return folder;
    } catch (const Error&) {
    }
    return {};
}

void writeRequest(int folder, const std::string& text)
{
    FileDescriptor file(::openat(folder, requestName, O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600));
    if (!file)
        throw PosixError(errno, "open", requestName);
    if (::write(file.get(), text.data(), text.size()) != static_cast<ssize_t>(text.size()))
        throw PosixError(errno ? errno : EIO, "write", requestName);
    if (::fchmod(file.get(), 0600) != 0)
        throw PosixError(errno, "fchmod", requestName);
}

}

void AppInstallHandoff::prepareReceipt() const
{
    const auto path = receiptDirectory().path();
    if (::mkdir(path.c_str(), 0700) != 0)
        throw PosixError(errno, "mkdir", path);
    try {
        FileDescriptor folder(::open(path.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
        if (!folder)
            throw PosixError(errno, "open", path);
        // mkdir obeys the umask, which may only take bits away; this is the mode that counts.
        if (::fchmod(folder.get(), 0700) != 0)
            throw PosixError(errno, "fchmod", path);
        writeRequest(folder.get(), encodedText());
        writeDecision(Decision::pending);
    } catch (...) {
        try {
            auto parent = std::filesystem::path(path).parent_path().string();
            FileDescriptor parentFolder(::open(parent.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
            if (parentFolder)
                FileSystem::real().removeTreeNoFollow(parentFolder.get(), std::filesystem::path(path).filename().string());
        } catch (const Error&) {
        }
        throw;
    }
}

void AppInstallHandoff::writeDecision(Decision decision) const
{
    auto folder = openMatchingReceipt(*this);
    if (!folder)
        throw ReceiptError();
    const std::string temporary = ".decision-" + Uuid::random().string();
    FileDescriptor file(::openat(folder.get(), temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600));
    if (!file)
        throw ReceiptError();
    auto raw = rawValue(decision);
    bool written = ::write(file.get(), raw.data(), raw.size()) == static_cast<ssize_t>(raw.size()) && ::fsync(file.get()) == 0
        && ::renameat(folder.get(), temporary.c_str(), folder.get(), decisionName) == 0;
    file.reset();
    // Gone already after the rename; after a failure the half-made decision must not stay.
    ::unlinkat(folder.get(), temporary.c_str(), 0);
    if (!written)
        throw ReceiptError();
}

std::optional<AppInstallHandoff::Decision> AppInstallHandoff::readDecision() const
{
    auto folder = openMatchingReceipt(*this);
    if (!folder)
        return std::nullopt;
    auto text = readPrivateFile(folder.get(), decisionName);
    return text ? decisionFromRawValue(*text) : std::nullopt;
}

void AppInstallHandoff::removeReceipt() const
{
    if (!openMatchingReceipt(*this))
        return;
    const auto path = receiptDirectory().path();
    try {
        FileDescriptor parent(::open(appInstallHandoffRuntimeDirectory().c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
        if (parent)
            FileSystem::real().removeTreeNoFollow(parent.get(), std::filesystem::path(path).filename().string());
    } catch (const Error&) {
    }
}

}
