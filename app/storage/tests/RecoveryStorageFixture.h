#pragma once

#include "app/storage/durable/DurableTemporaryJournal.h"
#include "app/storage/durable/RecordingStorageNamespace.h"
#include "app/storage/durable/SharedRecoveryProcessLease.h"
#include "platform/fs/FileError.h"
#include "platform/paths/Paths.h"
#include "tests/support/TemporaryDirectory.h"

#include <filesystem>
#include <functional>
#include <memory>
#include <optional>

namespace kestrovane::test {

// A support folder whose ancestors nobody else may write, as the recovery storage's checks demand,
// with the data home, cache home, home and temporary folders pointed inside it.
struct RecoveryStorageFixture {
    TemporaryDirectory folder { privateFixtureBase() };
    std::filesystem::path dataHome = folder / "data";
    Paths::ScopedOverrides overrides { { .home = folder / "home", .dataHome = folder / "data", .temporaryDirectory = folder / "tmp",
        .cacheHome = folder / "cache" } };

    RecoveryStorageFixture()
    {
        std::filesystem::create_directory(dataHome);
        std::filesystem::permissions(dataHome, std::filesystem::perms::owner_all);
    }

    std::filesystem::path storageRoot() const { return RecordingStorageNamespace::currentApplicationSupportDirectoryURL(); }
};

// The fixture with a ready lease and the temporary-item journal's file in it.
struct JournalFixture : RecoveryStorageFixture {
    SharedRecoveryProcessLease lease { storageRoot(), SharedRecoveryProcessLease::sharedLockFilename };

    JournalFixture() { lease.start([] {}).wait(); }

    std::filesystem::path journalFolder() const { return storageRoot() / "DurableOutput"; }
    std::filesystem::path journalFile() const { return journalFolder() / "temporary-items-v1.json"; }

    std::unique_ptr<DurableTemporaryJournal> journal(
        DurableTemporaryJournal::StoragePurpose purpose = DurableTemporaryJournal::StoragePurpose::projectRecovery)
    {
        return std::make_unique<DurableTemporaryJournal>(journalFile(), purpose, &lease);
    }
};

// The recovery defaults and lease are the process's own, so their folders are set aside once for the
// whole test program, and the lease is taken there as the application takes it at launch.
inline SharedRecoveryProcessLease& isolatedRecoveryLease()
{
    static TemporaryDirectory storage(privateFixtureBase());
    static Paths::ScopedOverrides overrides({ .home = storage / "home", .dataHome = storage / "data", .configHome = storage / "config",
        .temporaryDirectory = storage.path() });
    static const bool started = [] {
        // The home it names is there, as a person's is: the cases after this one look at it too.
        std::filesystem::create_directory(storage / "home");
        RecordingStorageNamespace::ensureApplicationSupportBase();
        SharedRecoveryProcessLease::shared().start([] {}).wait();
        return true;
    }();
    (void)started;
    return SharedRecoveryProcessLease::shared();
}

// The file-error code an action fails with; nothing when it succeeds or fails otherwise.
inline std::optional<FileError::Code> fileErrorOf(const std::function<void()>& action)
{
    try {
        action();
    } catch (const FileError& error) {
        return error.fileCode();
    }
    return std::nullopt;
}

}
