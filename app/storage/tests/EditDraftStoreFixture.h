#pragma once

#include "app/storage/drafts/EditDraftStore.h"
#include "app/storage/durable/SharedRecoveryProcessLease.h"
#include "app/storage/tests/EditDraftTestSupport.h"
#include "app/storage/tests/RecoveryStorageFixture.h"
#include "tests/support/FaultInjectingFileSystem.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <set>
#include <string>
#include <vector>

namespace kestrovane::test {

// Records the order of the calls it is asked to make, for tests of flush ordering.
class RecordingFileSystem : public FaultInjectingFileSystem {
public:
    std::vector<std::pair<FileCall, std::string>> log;

    // Fails (EIO) the matching call that follows `skip` matching calls that go through.
    void failLater(FileCall call, std::string nameContains, int skip)
    {
        m_later = Later { call, std::move(nameContains), skip };
    }

protected:
    int injectedError(FileCall call, std::string_view name) override
    {
        log.emplace_back(call, std::string(name));
        if (m_later && m_later->call == call && name.find(m_later->nameContains) != std::string_view::npos && m_later->skip-- == 0) {
            m_later.reset();
            return EIO;
        }
        return FaultInjectingFileSystem::injectedError(call, name);
    }

private:
    struct Later {
        FileCall call;
        std::string nameContains;
        int skip;
    };
    std::optional<Later> m_later;
};

// A ready lease on a private storage root and a store of drafts inside it, through a file system
// whose calls a test can fail.
class EditDraftStoreTest : public ::testing::Test, protected RecoveryStorageFixture {
protected:
    EditDraftStoreTest() { lease.start([] {}).wait(); }

    std::filesystem::path draftsFolder() const { return storageRoot() / "Drafts"; }
    std::filesystem::path folderOf(const Uuid& draftID) const { return draftsFolder() / draftID.string(); }

    EditDraftStore::WriteResult commit(const EditDraftEnvelope& envelope, std::optional<std::string> png = std::nullopt)
    {
        return store.commit(store.encode(envelope, std::move(png)));
    }

    std::vector<std::string> protectionOf(const Uuid& draftID) const
    {
        auto protection = store.readProtection(folderOf(draftID));
        EXPECT_TRUE(protection);
        return protection ? protection->temporaryRecordingPaths : std::vector<std::string> {};
    }

    // Writes a file, making its folders first.
    static void put(const std::filesystem::path& path, std::string_view bytes)
    {
        std::filesystem::create_directories(path.parent_path());
        writeFile(path, bytes);
    }

    std::set<std::string> namesIn(const std::filesystem::path& folder) const
    {
        std::set<std::string> names;
        for (const auto& entry : std::filesystem::directory_iterator(folder))
            names.insert(entry.path().filename().string());
        return names;
    }

    SharedRecoveryProcessLease lease { storageRoot(), SharedRecoveryProcessLease::sharedLockFilename };
    RecordingFileSystem fileSystem;
    TemporaryPreferences preferences;
    EditDraftStore store { draftsFolder(), EditDraftLimits::production(), &lease, preferences.defaults, fileSystem };
};

}
