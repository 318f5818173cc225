#pragma once

#include "app/model/project/ProjectBundleError.h"
#include "app/storage/durable/DurableOutputFile.h"
#include "app/storage/durable/DurableTemporaryIdentity.h"
#include "app/storage/durable/DurableTemporaryJournal.h"
#include "app/storage/package/ProjectBundleIOCommit.h"
#include "app/storage/package/ProjectBundleSaveDestination.h"
#include "app/storage/tests/CallHookFileSystem.h"
#include "app/storage/tests/ProjectBundleCommitMoments.h"
#include "platform/defaults/UserDefaults.h"
#include "platform/fs/FileSystem.h"
#include "platform/log/Log.h"
#include "RecoveryStorageFixture.h"
#include "tests/support/TemporaryDirectory.h"

#include <filesystem>
#include <fcntl.h>
#include <fstream>
#include <gtest/gtest.h>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace kestrovane::test {

// A destination folder, an earlier package (optional), and a finished temporary package built in the
// marked replacement folder beside it and registered in a journal of its own, as a save leaves them
// for the commit.
struct ProjectBundleCommitFixture : JournalFixture {
    UserDefaults defaults { folder / "defaults.json" };
    std::unique_ptr<DurableTemporaryJournal> temporaryJournal = journal();
    std::optional<TemporaryDirectory> projectsOnOtherVolume;
    std::filesystem::path projects;
    std::filesystem::path destination;
    std::filesystem::path temporary;
    ProjectBundleIO::ProjectBundleCommitEnvironment environment;

    explicit ProjectBundleCommitFixture(const std::optional<std::filesystem::path>& volume = std::nullopt)
    {
        if (volume) {
            projectsOnOtherVolume.emplace(*volume);
            projects = projectsOnOtherVolume->path();
        } else {
            projects = folder / "projects";
            std::filesystem::create_directory(projects);
        }
        destination = projects / "Demo.kestrovane";
        environment.recoveryDefaults = &defaults;
    }

    // The volume answers that it renames in these modes, whatever it really does.
    void volumeRenames(AtomicRenameCapabilities capabilities)
    {
        environment.volumeRenameCapabilities = [capabilities](int, int, FileSystem&) { return capabilities; };
    }

    // The moments of this fixture's commit through the file system; valid once the temporary package is built.
    ProjectBundleCommitMoments moments(CallHookFileSystem& fileSystem) const
    {
        auto name = temporary.filename().native();
        return { fileSystem, [name](std::string_view made) { return made.ends_with(name); }, destination };
    }

    static Url urlOf(const std::filesystem::path& path) { return Url::fileUrl(path.native()); }

    static void writePackage(const std::filesystem::path& root, const std::string& document)
    {
        std::filesystem::create_directories(root / "media");
        std::filesystem::create_directories(root / "backgrounds");
        writeFile(root / "project.json", document);
        writeFile(root / "media" / "clip.mov", "movie bytes of " + document);
        std::filesystem::permissions(root / "project.json", std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);
        std::filesystem::permissions(root / "media" / "clip.mov", std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);
    }

    void writeEarlierPackage() { writePackage(destination, R"({"saved":"earlier"})"); }

    // The temporary package, registered as `building` and listed as a pending temporary.
    void buildTemporary(const std::string& document = R"({"saved":"new"})")
    {
        temporary = DurableOutputFile::temporaryReplacementURL(destination, FileSystem::real(), defaults, nullptr);
        writePackage(temporary, document);
        auto identity = DurableTemporaryIdentity::capture(temporary);
        temporaryJournal->registerBuilding(temporary, destination, *identity, std::nullopt, true);
    }

    ProjectBundleIO::SaveDestinationSnapshot snapshot() const { return ProjectBundleIO::saveDestinationSnapshot(urlOf(destination), false); }
    ProjectBundleIO::FileIdentity temporaryIdentity() const
    {
        return ProjectBundleIO::FileIdentity::of(FileSystem::real().statusAt(AT_FDCWD, temporary.native()));
    }
    StoredBytes expectedFingerprint() const { return ProjectBundleIO::bundleManifestFingerprint(urlOf(temporary), true, false); }

    ProjectBundleIO::VerifiedProjectBundleInstallation commit(const ProjectBundleIO::SaveDestinationSnapshot& matching,
        FileSystem& fileSystem = FileSystem::real(), const std::function<void(const Url&)>& authorize = {})
    {
        return ProjectBundleIO::coordinatedCommitTemporaryBundle(urlOf(temporary), urlOf(destination), matching, temporaryIdentity(), authorize,
            expectedFingerprint(), *temporaryJournal, environment, fileSystem);
    }
    ProjectBundleIO::VerifiedProjectBundleInstallation commit(FileSystem& fileSystem = FileSystem::real()) { return commit(snapshot(), fileSystem); }

    std::optional<DurableTemporaryRecord> record() const
    {
        for (const auto& record : temporaryJournal->recordsSnapshot()) {
            if (record.temporaryPath == temporary.native())
                return record;
        }
        return std::nullopt;
    }

    bool isProtected() const
    {
        std::lock_guard guard(DurableOutputFile::registryLock());
        return DurableOutputFile::replacementFailureProtectedPaths().contains(DurableTemporaryJournal::standardizedPath(temporary));
    }

    bool isPending() const
    {
        auto array = defaults.arrayValue(DurableOutputFile::pendingTemporaryPathsKey);
        if (!array)
            return false;
        for (const auto& value : *array) {
            if (auto text = value.as<std::string>(); text && *text == temporary.native())
                return true;
        }
        return false;
    }

    // The new package at the destination, alone in its folder, and the temporary's bookkeeping gone.
    void expectInstalledAndReleased() const
    {
        EXPECT_EQ(readFile(destination / "project.json"), R"({"saved":"new"})");
        EXPECT_FALSE(record());
        EXPECT_FALSE(isProtected());
        EXPECT_FALSE(isPending());
        EXPECT_EQ(projectEntries(), std::vector<std::string> { "Demo.kestrovane" });
    }

    // The names in the projects folder, hidden ones included, sorted.
    std::vector<std::string> projectEntries() const
    {
        std::vector<std::string> names;
        for (const auto& entry : std::filesystem::directory_iterator(projects))
            names.push_back(entry.path().filename().native());
        std::sort(names.begin(), names.end());
        return names;
    }
};

// The package error the body threw; nothing (and a failure) for anything else.
inline std::optional<ProjectBundleError> bundleErrorOf(const std::function<void()>& body)
{
    try {
        body();
    } catch (const ProjectBundleError& error) {
        return error;
    } catch (const std::exception& error) {
        ADD_FAILURE() << "unexpected error: " << error.what();
    }
    return std::nullopt;
}

// The lines written to one log category while it lives.
class CategoryLog {
public:
    explicit CategoryLog(std::string category)
        : m_category(std::move(category))
        , m_capture([this](const LogRecord& record) {
            if (record.category != m_category)
                return;
            std::lock_guard lock(m_mutex);
            m_records.push_back(record);
        })
    {
    }

    std::vector<LogRecord> records() const
    {
        std::lock_guard lock(m_mutex);
        return m_records;
    }

    std::vector<LogRecord> at(LogLevel level) const
    {
        std::vector<LogRecord> found;
        for (const auto& record : records()) {
            if (record.level == level)
                found.push_back(record);
        }
        return found;
    }

private:
    std::string m_category;
    mutable std::mutex m_mutex;
    std::vector<LogRecord> m_records;
    ScopedLogCapture m_capture;
};

}
