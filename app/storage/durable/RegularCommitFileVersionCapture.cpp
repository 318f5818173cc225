#include "app/storage/durable/RegularCommitFileVersion.h"

#include "app/storage/durable/DurableFileContentProofCache.h"
#include "app/storage/durable/ExportError.h"
#include "platform/fs/FileError.h"
#include "platform/fs/FileSystem.h"
#include "platform/fs/PosixError.h"
#include "platform/log/Log.h"

#include <fcntl.h>
#include <sys/stat.h>

namespace kestrovane {

namespace {

using Version = RegularCommitFileVersion;
using ReadbackPhase = DurableFileReadbackError::Phase;

const Log& versionLog()
{
    static const Log log("RegularCommitFileVersion");
    return log;
}

void logMetadataFailure(const std::exception& error)
{
    auto [domain, code] = errorDomainCode(error);
    versionLog().error("Regular file metadata read failed", { publicField("domain", domain), publicField("code", code) });
}

// A digest is kept only for a file whose change time lies clearly before the capture began: file times
// come from a coarse clock, and a same-size rewrite within one tick keeps size, modification and
// change time, so a digest stored for it could later vouch for bytes it never saw.
bool changeTimeIsSettled(const FileStatus& status, const FileTime& captureBegan)
{
    return status.change.seconds < captureBegan.seconds - 1
        || (status.change.seconds == captureBegan.seconds - 1 && status.change.nanoseconds <= captureBegan.nanoseconds);
}

DurableFileContentProof proveContent(int fd, const FileStatus& status, const DurableFileMetadataVersion& metadata,
    const FileTime& captureBegan, FileSystem& fileSystem)
{
    // Reading a dataless file would fetch it from its provider; its bytes are not proved at all.
    if (status.flags & FileFlags::dataless)
        return DurableFileContentProof::datalessUnread();
    DurableFileContentProofCache::Key key(FileSnapshot::from(status), metadata);
    auto& cache = DurableFileContentProofCache::shared();
    if (auto cached = cache.digest(key))
        return DurableFileContentProof::digestProof(std::move(*cached));
    auto digest = DurableFileContentProof::digest(fd, status.size, fileSystem);
    if (changeTimeIsSettled(status, captureBegan))
        cache.store(digest, key);
    return DurableFileContentProof::digestProof(std::move(digest));
}

template <typename Attempt>
auto withRetries(Attempt attempt)
{
    for (int number = 1;; ++number) {
        try {
            return attempt();
        } catch (const DurableFileReadbackError& error) {
            if (number >= Version::attemptsPerCapture)
                throw;
        }
    }
}

}

Version Version::captureOnce(int fd, bool readsContent, FileSystem& fileSystem)
{
    auto captureBegan = fileSystem.coarseRealTime();
    FileStatus before;
    try {
        before = fileSystem.status(fd);
    } catch (const PosixError&) {
        throw ExportError::invalidOutputDestination();
    }
    if (!before.isRegularFile())
        throw ExportError::invalidOutputDestination();

    std::optional<DurableFileMetadataVersion> metadata;
    try {
        metadata = DurableFileMetadataVersion::capture(fd, {}, fileSystem);
    } catch (const DurableFileReadbackError& error) {
        throw DurableFileReadbackError(error.phase());
    } catch (const std::exception& error) {
        logMetadataFailure(error);
        throw;
    }

    auto first = from(before);
    std::optional<DurableFileContentProof> proof;
    if (readsContent)
        proof = proveContent(fd, before, *metadata, captureBegan, fileSystem);

    auto second = from(fileSystem.status(fd), std::move(metadata), std::move(proof));
    if (first.matchesStatExactly(second))
        return second;
    second.logStatChange(first, rawValue(ReadbackPhase::metadataRead));
    std::rethrow_exception(second.readbackFailure(first, ReadbackPhase::metadataRead));
}

Version Version::capture(int fd, FileSystem& fileSystem)
{
    return withRetries([&] { return captureOnce(fd, true, fileSystem); });
}

Version Version::capture(int fd)
{
    return capture(fd, FileSystem::real());
}

std::optional<Version> Version::capture(const std::filesystem::path& path, bool readsContent, FileSystem& fileSystem)
{
    return withRetries([&]() -> std::optional<Version> {
        auto initialStatus = fileSystem.statusAtIfPresent(AT_FDCWD, path.string());
        if (!initialStatus)
            return std::nullopt;
        auto initial = from(*initialStatus);
        // A link is reported as itself and a folder as a folder; callers check the type.
        if (!initialStatus->isRegularFile())
            return initial;
        auto descriptor = fileSystem.openAt(AT_FDCWD, path.string(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
        auto captured = captureOnce(descriptor.get(), readsContent, fileSystem);
        auto final = from(fileSystem.statusAt(AT_FDCWD, path.string()));
        captured.requireStableReadback(initial, final);
        return captured;
    });
}

std::optional<Version> Version::capture(const std::filesystem::path& path, bool readsContent)
{
    return capture(path, readsContent, FileSystem::real());
}

void Version::requireStableReadback(const Version& initial, const Version& final) const
{
    if (!matchesStatExactly(initial)) {
        logStatChange(initial, rawValue(ReadbackPhase::openRead));
        std::rethrow_exception(readbackFailure(initial, ReadbackPhase::openRead));
    }
    if (!final.matchesStatExactly(*this)) {
        final.logStatChange(*this, rawValue(ReadbackPhase::pathReadback));
        std::rethrow_exception(final.readbackFailure(*this, ReadbackPhase::pathReadback));
    }
}

std::exception_ptr Version::readbackFailure(const Version& from, ReadbackPhase phase) const
{
    bool bothHaveBirth = birthSeconds && birthNanoseconds && from.birthSeconds && from.birthNanoseconds;
    bool onlyMetadataMoved = bothHaveBirth && ContentFingerprint(*this) == ContentFingerprint(from);
    if (onlyMetadataMoved)
        return std::make_exception_ptr(DurableFileReadbackError(phase));
    return std::make_exception_ptr(ExportError::invalidOutputDestination());
}

void Version::logStatChange(const Version& from, std::string_view phase) const
{
    auto labels = renameDifferences(from);
    std::erase_if(labels, [](const std::string& label) { return label == "extendedAttributes" || label == "acl"; });
    if (changeSeconds != from.changeSeconds || changeNanoseconds != from.changeNanoseconds)
        labels.emplace_back("changeTime");
    versionLog().error("Regular file changed during readback", { publicField("phase", phase), publicField("fields", Version::joinedDifferences(labels)) });
    if (flags && from.flags && *flags != *from.flags)
        versionLog().error("Regular file readback flags",
            { publicField("expected", std::uint64_t { *from.flags }), publicField("actual", std::uint64_t { *flags }) });
}

}
