#include "app/storage/drafts/EditDraftStore.h"

#include "app/model/captions/TranscriptError.h"
#include "app/model/project/ProjectBundleError.h"
#include "app/storage/drafts/EditDraftPrunePlanner.h"
#include "platform/fs/FileSystem.h"
#include "platform/fs/PathResolution.h"
#include "platform/fs/PosixError.h"
#include "platform/fs/Url.h"
#include "platform/log/Log.h"
#include "platform/fs/OpenFlags.h"

#include <algorithm>
#include <chrono>
#include <climits>
#include <cstdlib>
#include <fcntl.h>
#include <limits>

namespace kestrovane {

namespace {

using Candidate = EditDraftPrunePlanner::Candidate;

// Earlier than any date a file can carry.
constexpr Iso8601::Instant distantPast = Iso8601::Instant::min();

bool isInterruptedWrite(std::string_view name)
{
    return name.starts_with('.') && name.ends_with(".tmp");
}

Iso8601::Instant instantOf(const FileTime& time)
{
    constexpr std::int64_t limit = std::numeric_limits<std::int64_t>::max() / 1'000'000 - 1;
    std::int64_t seconds = std::clamp(time.seconds, -limit, limit);
    return Iso8601::Instant(std::chrono::microseconds(seconds * 1'000'000 + time.nanoseconds / 1000));
}

Candidate candidateFor(const EditDraftStore::Entry& entry)
{
    Candidate candidate { entry.draftID, Candidate::Kind::quarantined, entry.modifiedAt, entry.sizeBytes };
    if (auto restorable = std::get_if<EditDraftStore::Restorable>(&entry.state)) {
        candidate.kind = Candidate::Kind::restorable;
        candidate.writtenAt = restorable->envelope.writtenAt;
    } else if (std::holds_alternative<EditDraftStore::Newer>(entry.state)) {
        candidate.kind = Candidate::Kind::newer;
    } else if (std::holds_alternative<EditDraftStore::Incomplete>(entry.state)) {
        candidate.kind = Candidate::Kind::incomplete;
    }
    return candidate;
}

}

std::vector<std::pair<Uuid, std::filesystem::path>> EditDraftStore::draftFolders() const
{
    std::vector<std::pair<Uuid, std::filesystem::path>> folders;
    try {
        auto drafts = m_fileSystem->openAt(AT_FDCWD, m_directoryURL.string(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        for (const auto& entry : m_fileSystem->listDirectory(drafts.get())) {
            if (entry.name.starts_with('.'))
                continue;
            auto draftID = Uuid::fromString(entry.name);
            if (!draftID)
                continue;
            try {
                if (m_fileSystem->statusAt(drafts.get(), entry.name).isDirectory())
                    folders.emplace_back(*draftID, m_directoryURL / entry.name);
            } catch (const PosixError&) {
            }
        }
    } catch (const PosixError&) {
        return {};
    }
    std::stable_sort(folders.begin(), folders.end(), [](const auto& left, const auto& right) { return left.first.string() < right.first.string(); });
    return folders;
}

std::vector<EditDraftStore::Entry> EditDraftStore::entries() const
{
    std::vector<Entry> result;
    for (const auto& [draftID, directory] : draftFolders())
        result.push_back(entry(draftID, directory));
    return result;
}

EditDraftStore::Entry EditDraftStore::entry(const Uuid& draftID, const std::filesystem::path& directory) const
{
    std::int64_t sizeBytes = 0;
    std::optional<Iso8601::Instant> latest;
    bool hasQuarantinedEnvelope = false;
    std::optional<FileStatus> folderStatus;
    try {
        auto folder = m_fileSystem->openAt(AT_FDCWD, directory.string(), folderOpenFlags);
        folderStatus = m_fileSystem->status(folder.get());
        for (const auto& listed : m_fileSystem->listDirectory(folder.get())) {
            if (isInterruptedWrite(listed.name))
                continue;
            std::optional<FileStatus> status;
            try {
                status = m_fileSystem->statusAt(folder.get(), listed.name);
            } catch (const PosixError&) {
            }
            if (!status || !status->isRegularFile())
                continue;
            sizeBytes += std::max<std::int64_t>(status->size, 0);
            latest = std::max(latest.value_or(distantPast), instantOf(status->modification));
            hasQuarantinedEnvelope = hasQuarantinedEnvelope || listed.name.starts_with(quarantinePrefix);
        }
    } catch (const PosixError&) {
    }

    State state = Incomplete {};
    auto envelopeFile = directory / draftFileName;
    if (auto bytes = readRegularFile(envelopeFile, m_limits.maximumDraftBytes))
        state = classify(*bytes, draftID, *m_preferences);
    else if (isRegularFile(envelopeFile))
        state = Corrupt {};
    else if (hasQuarantinedEnvelope)
        state = Quarantined {};

    if (!latest && folderStatus)
        latest = instantOf(folderStatus->modification);
    return { draftID, directory, std::move(state), sizeBytes, latest.value_or(distantPast) };
}

EditDraftStore::State EditDraftStore::classify(std::string_view bytes, const Uuid& expectedDraftID, const DefaultsReading& preferences)
{
    EditDraftEnvelope::ProtectionProbe probe;
    try {
        probe = EditDraftEnvelope::ProtectionProbe::decode(bytes);
    } catch (const CodingError&) {
        return Corrupt {};
    }
    if (!probe.schemaVersion || *probe.schemaVersion < EditDraftEnvelope::currentSchemaVersion)
        return Corrupt {};
    if (*probe.schemaVersion > EditDraftEnvelope::currentSchemaVersion)
        return Newer { probe.temporaryRecordingPaths };
    try {
        auto envelope = EditDraftEnvelope::decode(bytes, preferences);
        if (envelope.draftID != expectedDraftID)
            return Corrupt {};
        return Restorable { std::move(envelope) };
    } catch (const ProjectBundleError& error) {
        // A document from a newer version is kept for that version, never set aside as damaged.
        if (error.isVersionError())
            return Newer { probe.temporaryRecordingPaths };
        return Corrupt {};
    } catch (const TranscriptError& error) {
        if (error.kind() == TranscriptError::Kind::unsupportedSchemaVersion)
            return Newer { probe.temporaryRecordingPaths };
        return Corrupt {};
    } catch (const std::exception&) {
        return Corrupt {};
    }
}

std::vector<Uuid> EditDraftStore::quarantineCorruptDrafts(Iso8601::Instant now, const std::unordered_set<Uuid>& excluding) const
{
    requireMutationOwnership();
    auto stamp = std::to_string(std::chrono::duration_cast<std::chrono::seconds>(now.time_since_epoch()).count());
    std::vector<Uuid> moved;
    for (const auto& listed : entries()) {
        if (excluding.contains(listed.draftID) || !std::holds_alternative<Corrupt>(listed.state))
            continue;
        std::string destination = std::string(quarantinePrefix) + stamp;
        bool taken = true;
        try {
            taken = m_fileSystem->statusAtIfPresent(AT_FDCWD, (listed.directoryURL / destination).string()).has_value();
        } catch (const PosixError&) {
        }
        if (taken)
            destination += "-" + Uuid::random().string().substr(0, 8);
        try {
            m_fileSystem->renameAt(AT_FDCWD, (listed.directoryURL / draftFileName).string(), AT_FDCWD, (listed.directoryURL / destination).string());
            logger().error("Quarantined an unreadable edit draft", { privateField("draftID", listed.draftID.string()) });
            moved.push_back(listed.draftID);
        } catch (const PosixError& error) {
            logger().error("Could not quarantine an unreadable edit draft",
                { privateField("draftID", listed.draftID.string()), publicField("errno", error.errorNumber()) });
        }
    }
    return moved;
}

void EditDraftStore::removeInterruptedWrites(const std::filesystem::path& directory) const
{
    try {
        auto folder = m_fileSystem->openAt(AT_FDCWD, directory.string(), folderOpenFlags);
        for (const auto& listed : m_fileSystem->listDirectory(folder.get())) {
            if (!isInterruptedWrite(listed.name))
                continue;
            try {
                m_fileSystem->unlinkAt(folder.get(), listed.name);
            } catch (const PosixError&) {
            }
        }
    } catch (const PosixError&) {
    }
}

std::vector<Uuid> EditDraftStore::prune(Iso8601::Instant now, const std::unordered_set<Uuid>& protecting, const LateProtection& lateProtection) const
{
    requireMutationOwnership();
    auto removeUnlessLateProtected = [&](const Uuid& draftID, const std::function<void()>& removal) {
        if (lateProtection)
            lateProtection(draftID, removal);
        else
            removal();
    };
    for (const auto& [draftID, directory] : draftFolders()) {
        if (!protecting.contains(draftID))
            removeUnlessLateProtected(draftID, [this, &folder = directory] { removeInterruptedWrites(folder); });
    }
    std::vector<Candidate> candidates;
    for (const auto& listed : entries())
        candidates.push_back(candidateFor(listed));

    std::vector<Uuid> removed;
    for (const auto& draftID : EditDraftPrunePlanner::draftsToRemove(std::move(candidates), now, protecting, m_limits)) {
        try {
            removeUnlessLateProtected(draftID, [&] {
                remove(draftID);
                removed.push_back(draftID);
            });
        } catch (const std::exception& error) {
            logger().error("Could not remove an old edit draft", { privateField("draftID", draftID.string()), privateField("error", error.what()) });
        }
    }
    return removed;
}

std::optional<std::vector<std::string>> EditDraftStore::protectedPaths(const std::filesystem::path& directory) const
{
    if (auto protection = readProtection(directory))
        return protection->temporaryRecordingPaths;
    auto bytes = readRegularFile(directory / draftFileName, m_limits.maximumDraftBytes);
    if (!bytes)
        return std::nullopt;
    try {
        return EditDraftEnvelope::ProtectionProbe::decode(*bytes).temporaryRecordingPaths;
    } catch (const CodingError&) {
        return std::nullopt;
    }
}

std::unordered_set<std::string> EditDraftStore::referencedTemporaryRecordingPaths(const std::unordered_set<Uuid>& excluding) const
{
    std::unordered_set<std::string> paths;
    for (const auto& [draftID, directory] : draftFolders()) {
        if (excluding.contains(draftID))
            continue;
        for (const auto& path : protectedPaths(directory).value_or(std::vector<std::string> {})) {
            paths.insert(standardizedFilePath(path));
            paths.insert(symlinkResolvedFilePath(path));
        }
    }
    return paths;
}

}
