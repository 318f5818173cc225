#pragma once

#include "app/storage/durable/DurableOutputFile.h"
#include "app/storage/durable/ExportError.h"
#include "app/storage/tests/CallHookFileSystem.h"
#include "app/storage/tests/RecoveryStorageFixture.h"
#include "app/storage/tests/RegularCommitMoments.h"
#include "platform/defaults/UserDefaults.h"
#include "platform/fs/FileSystem.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace kestrovane::test {

// A ready lease and journal, an output folder and a defaults store for the pending registry.
struct CommitFixture : JournalFixture {
    std::filesystem::path outputs = std::filesystem::canonical(folder.path()) / "outputs";
    UserDefaults defaults { folder / "defaults.json" };
    std::unique_ptr<DurableTemporaryJournal> sharedJournal = journal();

    CommitFixture() { std::filesystem::create_directory(outputs); }

    // A temporary beside the destination, or in a staging folder of its own when the test moves the
    // output folder around.
    std::filesystem::path temporaryWith(const std::string& destination, std::string_view content, bool staged = false)
    {
        auto folderForTemporary = staged ? std::filesystem::canonical(folder.path()) / "staging" : outputs;
        std::filesystem::create_directories(folderForTemporary);
        auto temporary = DurableOutputFile::temporaryReplacementURL(folderForTemporary / destination, FileSystem::real(), defaults, &lease);
        writeFile(temporary, content);
        return temporary;
    }

    ExportedFile commit(const std::filesystem::path& temporary, const std::string& destination, FileSystem& fileSystem = FileSystem::real(),
        const std::function<void()>& validate = {})
    {
        return DurableOutputFile::commitTemporaryRegularFile(temporary, outputs / destination, fileSystem, defaults, *sharedJournal, validate,
            &lease);
    }

    // Commits with the journal reached through the commit's own file system, so that the moments of
    // both are told apart in one sequence of calls, and runs the action at the named step (see
    // RegularCommitMoments::at).
    ExportedFile commitActingAt(const std::filesystem::path& temporary, const std::string& destination, std::string_view step,
        std::function<void()> action)
    {
        CallHookFileSystem fileSystem;
        DurableTemporaryJournal journal(journalFile(), DurableTemporaryJournal::StoragePurpose::projectRecovery, &lease, fileSystem);
        RegularCommitMoments moments { fileSystem, temporary.filename().string(), destination, journalFile().filename().string() };
        moments.at(step, std::move(action));
        return DurableOutputFile::commitTemporaryRegularFile(temporary, outputs / destination, fileSystem, defaults, journal, {}, &lease);
    }

    // Runs the commit in a child process that ends abruptly at the named step, as a crash there
    // would; answers whether the child got that far.
    bool commitStoppedAt(const std::filesystem::path& temporary, const std::string& destination, std::string_view stopStep)
    {
        pid_t child = ::fork();
        if (child == 0) {
            try {
                commitActingAt(temporary, destination, stopStep, [] { ::_exit(0); });
            } catch (...) {
            }
            ::_exit(1);
        }
        int status = 0;
        ::waitpid(child, &status, 0);
        return WIFEXITED(status) && WEXITSTATUS(status) == 0;
    }

    std::vector<std::string> namesInOutputs() const
    {
        std::vector<std::string> names;
        for (const auto& entry : std::filesystem::directory_iterator(outputs))
            names.push_back(entry.path().filename().string());
        std::sort(names.begin(), names.end());
        return names;
    }

    std::vector<std::string> recoveryNames() const
    {
        std::vector<std::string> names;
        for (const auto& name : namesInOutputs()) {
            if (name.starts_with(DurableOutputFile::regularRecoveryNamePrefix))
                names.push_back(name);
        }
        return names;
    }
};

inline ino_t inodeOf(const std::filesystem::path& path)
{
    struct stat status {};
    EXPECT_EQ(::lstat(path.c_str(), &status), 0);
    return status.st_ino;
}

}
