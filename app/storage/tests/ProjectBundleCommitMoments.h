#pragma once

#include "app/storage/durable/DurableTemporaryJournal.h"
#include "app/storage/tests/CallHookFileSystem.h"

#include <filesystem>
#include <functional>
#include <string_view>
#include <utility>

namespace kestrovane::test {

// The moments of a package commit at which a test acts, told by the calls the commit makes through
// its file system. `isTemporary` tells the temporary package by its name or its full path.
struct ProjectBundleCommitMoments {
    CallHookFileSystem& fileSystem;
    CallHookFileSystem::NameMatch isTemporary;
    std::filesystem::path destination;

    // Whether the call opens the finished temporary package to record its version in the journal,
    // just before the journal hears of the install.
    bool recordsTheInstall(FileCall call, std::string_view name) const { return call == FileCall::open && isTemporary(name); }

    // Runs the action at the first such call.
    void beforeTheInstallIsRecorded(std::function<void()> action) { fileSystem.onceWhere(FileCall::open, isTemporary, std::move(action)); }

    // The temporary package renamed into place (renameNoReplace for a new package or a move without
    // atomic renames, renameExchange for a swap), before the rename is made.
    void atTheInstallRename(FileCall rename, std::function<void()> action) { fileSystem.onceWhere(rename, isTemporary, std::move(action)); }

    // The first flush after the install rename, before it is made.
    void afterTheInstallRename(FileCall rename, std::function<void()> action)
    {
        atTheInstallRename(rename, [&fileSystem = fileSystem, action = std::move(action)] { fileSystem.once(FileCall::sync, "", action); });
    }

    // The earlier package cleaned up: its clean-up holding folder removed and then the journal's record
    // of it dropped (the journal file renamed into place), before the next call. The journal must be
    // reached through the same file system.
    void afterTheCleanUpRecordIsDropped(std::function<void()> action)
    {
        fileSystem.onceAfterWhere(FileCall::unlink,
            [](std::string_view name) { return name.starts_with(DurableTemporaryJournal::cleanupHoldingPrefix); },
            [&fileSystem = fileSystem, action = std::move(action)] {
                fileSystem.onceAfterWhere(FileCall::rename, [](std::string_view name) { return name.starts_with(".temporary-items-v1.json."); },
                    action);
            });
    }

    // After a swap was verified, before the earlier package is cleaned up: the commit reads the
    // installed package (first naming the destination's full path), then looks again at the
    // temporary path, where the swap left the earlier package.
    void beforeTheCleanUp(std::function<void()> action)
    {
        atTheInstallRename(FileCall::renameExchange,
            [&fileSystem = fileSystem, isTemporary = isTemporary, destination = destination.native(), action = std::move(action)] {
                fileSystem.once(FileCall::status, destination,
                    [&fileSystem, isTemporary, action] { fileSystem.onceWhere(FileCall::status, isTemporary, action); });
            });
    }
};

}
