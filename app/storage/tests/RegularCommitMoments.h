#pragma once

#include "app/storage/durable/DurableOutputFile.h"
#include "app/storage/tests/CallHookFileSystem.h"

#include <functional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace kestrovane::test {

// The moments of a clean-up claim at which a test acts, told by the calls the removal makes through
// its file system. `isDisplaced` tells the name of the displaced file. Each action runs just before
// the call that tells its moment is made.
struct CleanupClaimMoments {
    CallHookFileSystem& fileSystem;
    CallHookFileSystem::NameMatch isDisplaced;

    // The displaced file proved, before it is moved into the claim.
    void beforeTheClaim(std::function<void()> action) { fileSystem.onceWhere(FileCall::renameNoReplace, isDisplaced, std::move(action)); }

    // The claimed file proved, before the displaced name is looked at once more and the claim is
    // unlinked: the first look at the displaced name after the claimed file was opened.
    void beforeTheUnlink(std::function<void()> action)
    {
        fileSystem.once(FileCall::open, DurableOutputFile::cleanupArtifactName,
            [&fileSystem = fileSystem, isDisplaced = isDisplaced, action = std::move(action)] { fileSystem.onceWhere(FileCall::status, isDisplaced, action); });
    }

    // The emptied holding folder removed and the flush of its parent made.
    void afterTheHoldingFolderIsRemoved(std::function<void()> action)
    {
        auto isHoldingFolder = [](std::string_view name) { return name.starts_with(DurableOutputFile::cleanupHoldingPrefix); };
        fileSystem.onceWhere(FileCall::unlink, isHoldingFolder,
            [&fileSystem = fileSystem, action = std::move(action)] { fileSystem.onceAfter(FileCall::sync, "", action); });
    }
};

// The moments of a regular-file commit at which a test acts, told by the calls that the commit and its
// journal make through one file system. Each action runs just before the call that tells its moment
// is made.
struct RegularCommitMoments {
    CallHookFileSystem& fileSystem;
    std::string temporaryName;
    std::string outputName;
    std::string journalName; // the journal file's own name

    // The temporary renamed to the output's name: before the rename, and just after it.
    void beforeThePublish(std::function<void()> action) { fileSystem.once(FileCall::renameNoReplace, temporaryName, std::move(action)); }
    void afterThePublish(std::function<void()> action) { fileSystem.onceAfter(FileCall::renameNoReplace, temporaryName, std::move(action)); }

    // The existing output renamed to its recovery name: before the rename, and just after it.
    void beforeTheDisplace(std::function<void()> action) { fileSystem.once(FileCall::renameNoReplace, outputName, std::move(action)); }
    void afterTheDisplace(std::function<void()> action) { fileSystem.onceAfter(FileCall::renameNoReplace, outputName, std::move(action)); }

    // The journal written for the given time in this commit, counting from 1: its new content renamed
    // over the journal file, with only the flush of the journal's folder still to come. The journal is
    // still locked then, so the action must not use it.
    void afterTheJournalWrite(int ordinal, std::function<void()> action)
    {
        afterJournalWrite(fileSystem, "." + journalName + ".", ordinal, std::move(action));
    }

    // The removal of the displaced output, which lies under a recovery name.
    CleanupClaimMoments cleanUp() const
    {
        return { fileSystem, [](std::string_view name) { return name.starts_with(DurableOutputFile::regularRecoveryNamePrefix); } };
    }

    // A moment named as tests name the steps of a commit that publishes a new output or replaces one:
    // a rename's step ("beforePublish", "published", "beforeDisplace", "displaced") is the moment just
    // before or after it, a journal step ("registered", "renamePrepared", "displacedRecorded",
    // "cleanupPending", "claimRecorded", "recordRemoved") the moment its write is in place, and the
    // clean-up's steps ("beforeClaim", "beforeUnlink", "displacedRemoved") those of its claim.
    void at(std::string_view step, std::function<void()> action)
    {
        using Moment = std::function<void(RegularCommitMoments&, std::function<void()>)>;
        auto journalWrite = [](int ordinal) {
            return [ordinal](RegularCommitMoments& moments, std::function<void()> action) { moments.afterTheJournalWrite(ordinal, std::move(action)); };
        };
        const std::vector<std::pair<std::string_view, Moment>> moments {
            { "beforePublish", &RegularCommitMoments::beforeThePublish },
            { "published", &RegularCommitMoments::afterThePublish },
            { "registered", journalWrite(1) },
            { "renamePrepared", journalWrite(2) },
            { "beforeDisplace", &RegularCommitMoments::beforeTheDisplace },
            { "displaced", &RegularCommitMoments::afterTheDisplace },
            { "displacedRecorded", journalWrite(3) },
            { "cleanupPending", journalWrite(4) },
            { "claimRecorded", journalWrite(5) },
            { "beforeClaim", [](RegularCommitMoments& moments, std::function<void()> action) { moments.cleanUp().beforeTheClaim(std::move(action)); } },
            { "beforeUnlink", [](RegularCommitMoments& moments, std::function<void()> action) { moments.cleanUp().beforeTheUnlink(std::move(action)); } },
            { "displacedRemoved",
                [](RegularCommitMoments& moments, std::function<void()> action) { moments.cleanUp().afterTheHoldingFolderIsRemoved(std::move(action)); } },
            { "recordRemoved", journalWrite(6) },
        };
        for (const auto& [name, moment] : moments) {
            if (name == step)
                return moment(*this, std::move(action));
        }
        throw std::invalid_argument("no commit step " + std::string(step));
    }

private:
    // A journal write ends by renaming its temporary ("." + the journal's name + "." + ...) over the
    // journal, checking the name and flushing the folder.
    static void afterJournalWrite(CallHookFileSystem& fileSystem, std::string prefix, int ordinal, std::function<void()> action)
    {
        auto isJournalTemporary = [prefix](std::string_view name) { return name.starts_with(prefix); };
        if (ordinal > 1) {
            fileSystem.onceWhere(FileCall::rename, isJournalTemporary, [&fileSystem, prefix, ordinal, action = std::move(action)] {
                afterJournalWrite(fileSystem, prefix, ordinal - 1, action);
            });
            return;
        }
        fileSystem.onceWhere(FileCall::rename, isJournalTemporary,
            [&fileSystem, action = std::move(action)] { fileSystem.once(FileCall::sync, "", action); });
    }
};

}
