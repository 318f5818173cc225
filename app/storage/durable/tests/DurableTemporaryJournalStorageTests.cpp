#include "app/storage/durable/DurableJournalProcessLockRegistry.h"
#include "app/storage/durable/DurableTemporaryJournal.h"
#include "app/storage/durable/DurableTemporaryJournalEnvelope.h"
#include "app/storage/tests/RecoveryStorageFixture.h"
#include "platform/fs/FileError.h"
#include "platform/fs/FileSystem.h"
#include "platform/fs/PosixError.h"
#include "tests/support/ChildProcess.h"
#include "tests/support/CrashingFileSystem.h"
#include "tests/support/FileModes.h"

#include <gtest/gtest.h>

#include <functional>
#include <utility>

#include <sys/acl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace durableTemporaryJournalStorageTests {

using namespace kestrovane;
using Journal = DurableTemporaryJournal;
using Envelope = Journal::Envelope;
using Purpose = Journal::StoragePurpose;

namespace {

using test::fileErrorOf;

using test::modeOf;

void registerOne(Journal& journal, const std::string& name)
{
    journal.registerBuilding("/out/" + name + ".tmp", "/out/" + name, DurableTemporaryIdentity { 1, 2, 3, S_IFREG }, std::nullopt, std::nullopt);
}

std::vector<std::string> temporaryNamesIn(const std::filesystem::path& folder)
{
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(folder)) {
        if (entry.path().filename().string().ends_with(".tmp"))
            names.push_back(entry.path().filename().string());
    }
    return names;
}

// The real file system, which replaces an entry once, just before the first status taken by the given
// name: what another process may do between the section's opening of an entry and its checks of it.
class ReplacingFileSystem : public FileSystem {
public:
    ReplacingFileSystem(std::string name, std::function<void()> replace)
        : m_name(std::move(name))
        , m_replace(std::move(replace))
    {
    }

protected:
    int injectedError(FileCall call, std::string_view name) override
    {
        if (call == FileCall::status && m_replace && name == m_name)
            std::exchange(m_replace, {})();
        return 0;
    }

private:
    std::string m_name;
    std::function<void()> m_replace;
};

}

TEST(DurableTemporaryJournalStorage, AMissingJournalReadsEmptyAndTheFirstWriteCreatesPrivateFiles)
{
    test::JournalFixture fixture;
    auto journal = fixture.journal();
    EXPECT_EQ(journal->withLockedEnvelope(false, [](Envelope& envelope) { return envelope; }), Envelope::empty());
    EXPECT_FALSE(std::filesystem::exists(fixture.journalFile()));

    registerOne(*journal, "a");
    EXPECT_EQ(modeOf(fixture.journalFolder()), 0700u);
    EXPECT_EQ(modeOf(fixture.journalFolder() / Journal::lockFilename), 0600u);
    EXPECT_EQ(modeOf(fixture.journalFile()), 0600u);
    EXPECT_EQ(journal->recordsSnapshot().size(), 1u);
    EXPECT_TRUE(temporaryNamesIn(fixture.journalFolder()).empty());

    ::chmod(fixture.journalFolder().c_str(), 0750);
    journal->recordsSnapshot();
    EXPECT_EQ(modeOf(fixture.journalFolder()), 0700u);
}

TEST(DurableTemporaryJournalStorage, RefusalsLeaveTheJournalByteForByte)
{
    struct Case {
        const char* name;
        std::function<void(test::JournalFixture&)> arrange;
        std::function<void(Journal&)> act;
        std::optional<FileError::Code> fileCode; // nothing: another error type
    };
    auto readOnly = [](Journal& journal) { journal.recordsSnapshot(); };
    const std::vector<Case> cases {
        { "empty file", [](test::JournalFixture& f) { test::writeFile(f.journalFile(), ""); }, readOnly, std::nullopt },
        { "foreign owner", [](test::JournalFixture& f) { ASSERT_EQ(::chown(f.journalFile().c_str(), 12345, 12345), 0); }, readOnly,
            FileError::Code::fileReadNoPermission },
        { "second hard link", [](test::JournalFixture& f) { std::filesystem::create_hard_link(f.journalFile(), f.journalFolder() / "copy"); },
            readOnly, FileError::Code::fileReadNoPermission },
        { "readable by others", [](test::JournalFixture& f) { ::chmod(f.journalFile().c_str(), 0644); }, readOnly,
            FileError::Code::fileReadNoPermission },
        { "version 2", [](test::JournalFixture& f) { test::writeFile(f.journalFile(), R"({"version":2,"records":[]})"); }, readOnly,
            FileError::Code::fileReadUnknown },
        { "over the size limit", [](test::JournalFixture& f) {
             test::writeFile(f.journalFile(), R"({"version":1,"records":[]})" + std::string(Journal::maximumFileBytes, ' '));
         }, readOnly, FileError::Code::fileReadTooLarge },
        { "section the purpose forbids", [](test::JournalFixture&) {}, [](Journal& journal) {
             journal.withLockedEnvelope(true, [](Envelope& envelope) { envelope.activeRecordingSession = nlohmann::json::object(); });
         }, FileError::Code::fileReadCorruptFile },
        { "encoding over the limit", [](test::JournalFixture&) {}, [](Journal& journal) {
             journal.withLockedEnvelope(true, [](Envelope& envelope) {
                 envelope.records[0].destinationPath = std::string(Journal::maximumFileBytes, 'x');
             });
         }, FileError::Code::fileWriteOutOfSpace },
        { "closure that throws", [](test::JournalFixture&) {}, [](Journal& journal) {
             journal.withLockedEnvelope(true, [](Envelope& envelope) {
                 envelope.records.clear();
                 throw std::runtime_error("the caller changed its mind");
             });
         }, std::nullopt },
    };
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        test::JournalFixture fixture;
        auto journal = fixture.journal();
        registerOne(*journal, "kept");
        testCase.arrange(fixture);
        auto before = test::readFile(fixture.journalFile());
        bool caught = false;
        try {
            testCase.act(*journal);
        } catch (const FileError& error) {
            caught = true;
            EXPECT_EQ(testCase.fileCode, error.fileCode());
        } catch (const std::exception&) {
            caught = true;
            EXPECT_FALSE(testCase.fileCode);
        }
        EXPECT_TRUE(caught);
        EXPECT_EQ(test::readFile(fixture.journalFile()), before);
        EXPECT_TRUE(temporaryNamesIn(fixture.journalFolder()).empty());
    }
}

TEST(DurableTemporaryJournalStorage, AnUnreadableJournalRunsNoClosure)
{
    test::JournalFixture fixture;
    auto journal = fixture.journal();
    registerOne(*journal, "a");
    test::writeFile(fixture.journalFile(), "");
    bool ran = false;
    EXPECT_THROW(journal->withLockedEnvelope(false, [&](Envelope&) { ran = true; }), CodingError);
    EXPECT_FALSE(ran);
}

TEST(DurableTemporaryJournalStorage, AJournalOfExactlyTheLimitIsRead)
{
    test::JournalFixture fixture;
    auto journal = fixture.journal();
    registerOne(*journal, "a");
    std::string content = R"({"version":1,"records":[]})";
    test::writeFile(fixture.journalFile(), content + std::string(Journal::maximumFileBytes - content.size(), ' '));
    EXPECT_TRUE(journal->recordsSnapshot().empty());
}

TEST(DurableTemporaryJournalStorage, UnknownKeysAreDroppedAtTheNextWriteAndReadOnlySectionsWriteNothing)
{
    test::JournalFixture fixture;
    auto journal = fixture.journal();
    registerOne(*journal, "a");
    auto json = nlohmann::json::parse(test::readFile(fixture.journalFile()));
    json["records"][0]["futureField"] = "kept until the next write";
    json["futureSection"] = 1;
    test::writeFile(fixture.journalFile(), json.dump());
    auto withUnknown = test::readFile(fixture.journalFile());

    journal->withLockedEnvelope(false, [](Envelope& envelope) { envelope.records.clear(); });
    EXPECT_EQ(test::readFile(fixture.journalFile()), withUnknown);

    registerOne(*journal, "b");
    auto written = test::readFile(fixture.journalFile());
    EXPECT_EQ(written.find("future"), std::string::npos);
    EXPECT_EQ(journal->recordsSnapshot().size(), 2u);
}

TEST(DurableTemporaryJournalStorage, LinksInPlaceOfJournalFilesAreRefused)
{
    for (const char* name : { "temporary-items-v1.json", Journal::lockFilename }) {
        SCOPED_TRACE(name);
        test::JournalFixture fixture;
        auto journal = fixture.journal();
        registerOne(*journal, "a");
        test::writeFile(fixture.folder / "elsewhere", "");
        std::filesystem::remove(fixture.journalFolder() / name);
        std::filesystem::create_symlink(fixture.folder / "elsewhere", fixture.journalFolder() / name);
        try {
            journal->recordsSnapshot();
            ADD_FAILURE() << "a link must be refused";
        } catch (const PosixError& error) {
            EXPECT_EQ(error.errorNumber(), ELOOP);
        }
        EXPECT_EQ(test::readFile(fixture.folder / "elsewhere"), "");
    }
}

TEST(DurableTemporaryJournalStorage, FoldersBelowTheAccessListBaseMustCarryNoList)
{
    test::JournalFixture fixture;
    auto journal = fixture.journal();
    registerOne(*journal, "a");
    acl_t acl = acl_from_text("u::rwx,u:12345:r-x,g::---,m::r-x,o::---");
    bool applied = acl_set_file(fixture.dataHome.c_str(), ACL_TYPE_ACCESS, acl) == 0;
    if (!applied) {
        acl_free(acl);
        GTEST_SKIP() << "no ACL support";
    }
    // The data home is the base: its list belongs to the platform.
    EXPECT_EQ(journal->recordsSnapshot().size(), 1u);
    ASSERT_EQ(acl_set_file(fixture.journalFolder().c_str(), ACL_TYPE_ACCESS, acl), 0);
    acl_free(acl);
    EXPECT_EQ(fileErrorOf([&] { journal->recordsSnapshot(); }), FileError::Code::fileWriteNoPermission);
}

TEST(DurableTemporaryJournalStorage, AForeignJournalFolderAndARelativePathAreRefused)
{
    test::JournalFixture fixture;
    auto journal = fixture.journal();
    registerOne(*journal, "a");
    ASSERT_EQ(::chown(fixture.journalFolder().c_str(), 12345, 12345), 0);
    EXPECT_EQ(fileErrorOf([&] { journal->recordsSnapshot(); }), FileError::Code::fileWriteNoPermission);

    Journal relative("relative/journal.json", Purpose::projectRecovery, nullptr);
    EXPECT_EQ(fileErrorOf([&] { relative.recordsSnapshot(); }), FileError::Code::fileWriteInvalidFileName);
}

TEST(DurableTemporaryJournalStorage, EverySectionNeedsTheLeaseBeforeTouchingAnything)
{
    test::RecoveryStorageFixture fixture;
    SharedRecoveryProcessLease idle(fixture.storageRoot(), SharedRecoveryProcessLease::sharedLockFilename);
    Journal journal(fixture.storageRoot() / "DurableOutput" / "temporary-items-v1.json", Purpose::projectRecovery, &idle);
    for (auto section : std::vector<std::function<void()>> {
             [&] { journal.recordsSnapshot(); }, [&] { registerOne(journal, "a"); } }) {
        try {
            section();
            ADD_FAILURE() << "an idle lease must refuse";
        } catch (const SharedRecoveryProcessLease::LeaseError& error) {
            EXPECT_EQ(error.kind(), SharedRecoveryProcessLease::LeaseError::Kind::startupInProgress);
        }
    }
    EXPECT_FALSE(std::filesystem::exists(fixture.storageRoot()));
}

TEST(DurableTemporaryJournalStorage, InstancesOfOnePathShareOneLockBox)
{
    auto& registry = DurableJournalProcessLockRegistry::shared();
    auto first = registry.box("/journal/path.json");
    auto second = registry.box("/journal/path.json");
    EXPECT_EQ(first, second);
    EXPECT_NE(first, registry.box("/journal/other.json"));
    std::weak_ptr<DurableJournalProcessLockBox> released = first;
    first.reset();
    second.reset();
    EXPECT_TRUE(released.expired());
}

TEST(DurableTemporaryJournalStorage, ProcessesWritingAtOnceLoseNoRecord)
{
    // Each registration rewrites and flushes the whole journal, so the count is kept modest.
    constexpr int perProcess = 20;
    test::JournalFixture fixture;
    auto journalFile = fixture.journalFile();
    fixture.journal()->recordsSnapshot();
    std::vector<pid_t> children;
    for (int process = 0; process < 2; ++process) {
        pid_t child = ::fork();
        if (child == 0) {
            int status = 0;
            try {
                Journal journal(journalFile, Purpose::projectRecovery, nullptr);
                for (int index = 0; index < perProcess; ++index)
                    registerOne(journal, "p" + std::to_string(process) + "-" + std::to_string(index));
            } catch (...) {
                status = 1;
            }
            ::_exit(status);
        }
        children.push_back(child);
    }
    for (auto child : children) {
        int status = 0;
        ::waitpid(child, &status, 0);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    }
    EXPECT_EQ(fixture.journal()->recordsSnapshot().size(), 2u * perProcess);
}

TEST(DurableTemporaryJournalStorage, AWriteCutShortLeavesANameOnlyALaterProcessRemoves)
{
    test::JournalFixture fixture;
    auto journal = fixture.journal();
    registerOne(*journal, "kept");

    auto end = test::runInChild([&] {
        test::CrashingFileSystem crashing(FileCall::rename);
        Journal child(fixture.journalFile(), Purpose::projectRecovery, &fixture.lease, crashing);
        registerOne(child, "lost");
    });

    ASSERT_TRUE(end.killed);
    auto left = temporaryNamesIn(fixture.journalFolder());
    ASSERT_EQ(left.size(), 1u);
    EXPECT_TRUE(Journal::leftoverTemporaryFiles(fixture.journalFile().filename().string()).hasNameForm(left[0]));
    EXPECT_TRUE(journal->removeLeftoverTemporaryFiles(processStartTime()).empty());
    EXPECT_EQ(temporaryNamesIn(fixture.journalFolder()), left) << "a writer of this process may still be at work";

    EXPECT_TRUE(journal->removeLeftoverTemporaryFiles(test::nextLaunchTime()).empty());
    EXPECT_TRUE(temporaryNamesIn(fixture.journalFolder()).empty());
    EXPECT_EQ(journal->recordsSnapshot().size(), 1u);
}

TEST(DurableTemporaryJournalStorage, OnlyTheJournalsOwnTemporaryNameFormIsALeftover)
{
    const std::string uuid = "6F9619FF-8B86-D011-B42D-00C04FC964FF";
    auto leftovers = Journal::leftoverTemporaryFiles("temporary-items-v1.json");
    struct Case {
        std::string name;
        bool leftover;
    };
    for (const auto& testCase : std::vector<Case> {
             { Journal::temporaryNameFor("temporary-items-v1.json"), true },
             { ".temporary-items-v1.json." + uuid + ".tmp", true },
             { ".temporary-items-v1.json.not-a-uuid.tmp", false },
             { ".other-journal.json." + uuid + ".tmp", false },
             { ".temporary-items-v1.json." + uuid + ".tmp.keep", false },
             { "temporary-items-v1.json", false },
             { Journal::lockFilename, false },
         }) {
        SCOPED_TRACE(testCase.name);
        EXPECT_EQ(leftovers.hasNameForm(testCase.name), testCase.leftover);
    }
}

// A hold lets later sections skip the walk from "/", never its verdict: whatever happened to the
// folders between two sections, the second one ends as it would have without a hold.
TEST(DurableTemporaryJournalStorage, UnderAHoldEachSectionEndsAsAFreshWalkWould)
{
    struct Outcome {
        std::string error; // empty: the section succeeded
        std::size_t recordsAtPath = 0;
        std::size_t recordsMovedAside = 0;
        bool operator==(const Outcome&) const = default;
    };
    struct Case {
        const char* name;
        std::function<void(test::JournalFixture&, const std::filesystem::path& aside)> change;
        Outcome expected;
        std::filesystem::path journalAside = "temporary-items-v1.json"; // where the moved journal lies, below aside
    };
    auto moveAside = [](const std::filesystem::path& folder, const std::filesystem::path& aside) { std::filesystem::rename(folder, aside); };
    const std::vector<Case> cases {
        { "nothing", [](test::JournalFixture&, const std::filesystem::path&) {}, { "", 2, 0 } },
        { "folder moved aside, a link to it in its place", [&](test::JournalFixture& f, const std::filesystem::path& aside) {
             moveAside(f.journalFolder(), aside);
             std::filesystem::create_directory_symlink(aside, f.journalFolder());
         }, { "posix 20", 1, 1 } },
        { "a folder above moved aside, a link to it in its place", [&](test::JournalFixture& f, const std::filesystem::path& aside) {
             moveAside(f.storageRoot(), aside);
             std::filesystem::create_directory_symlink(aside, f.storageRoot());
         }, { "posix 20", 1, 1 }, "DurableOutput/temporary-items-v1.json" },
        { "folder moved aside, a new one in its place", [&](test::JournalFixture& f, const std::filesystem::path& aside) {
             moveAside(f.journalFolder(), aside);
             std::filesystem::create_directory(f.journalFolder());
             std::filesystem::permissions(f.journalFolder(), std::filesystem::perms::owner_all);
         }, { "", 1, 1 } },
        { "folder removed", [](test::JournalFixture& f, const std::filesystem::path&) { std::filesystem::remove_all(f.journalFolder()); },
            { "", 1, 0 } },
        { "folder owned by another user", [](test::JournalFixture& f, const std::filesystem::path&) {
             ASSERT_EQ(::chown(f.journalFolder().c_str(), 12345, 12345), 0);
         }, { "file " + std::to_string(static_cast<int>(FileError::Code::fileWriteNoPermission)), 1, 0 } },
    };
    auto recordsIn = [](const std::filesystem::path& file) -> std::size_t {
        if (!std::filesystem::exists(file))
            return 0;
        return nlohmann::json::parse(test::readFile(file))["records"].size();
    };
    for (const auto& testCase : cases) {
        for (bool held : { false, true }) {
            SCOPED_TRACE(std::string(testCase.name) + (held ? ", held" : ", not held"));
            test::JournalFixture fixture;
            // Without the lease, whose own checks would refuse a moved storage folder first.
            auto journal = std::make_unique<Journal>(fixture.journalFile(), Purpose::projectRecovery, nullptr);
            std::optional<Journal::FolderHold> hold;
            if (held)
                hold.emplace(*journal);
            registerOne(*journal, "a");
            auto aside = fixture.folder / "aside";
            testCase.change(fixture, aside);
            Outcome outcome;
            try {
                registerOne(*journal, "b");
            } catch (const FileError& error) {
                outcome.error = "file " + std::to_string(static_cast<int>(error.fileCode()));
            } catch (const PosixError& error) {
                outcome.error = "posix " + std::to_string(error.errorNumber());
            }
            outcome.recordsAtPath = recordsIn(fixture.journalFile());
            outcome.recordsMovedAside = recordsIn(aside / testCase.journalAside);
            EXPECT_EQ(outcome, testCase.expected) << outcome.error << " " << outcome.recordsAtPath << " " << outcome.recordsMovedAside;
        }
    }
}

TEST(DurableTemporaryJournalStorage, AnEntryReplacedBetweenItsOpeningAndItsCheckIsRefused)
{
    struct Case {
        const char* name;
        // The status name the replacement comes just before, and what is replaced, from the journal's path.
        std::function<std::string(const std::filesystem::path& journal)> statusName;
        std::function<std::filesystem::path(const std::filesystem::path& journal)> replaced;
        FileError::Code code;
        const char* detail;
    };
    auto journalFolder = [](const std::filesystem::path& journal) { return journal.parent_path(); };
    auto storageRoot = [](const std::filesystem::path& journal) { return journal.parent_path().parent_path(); };
    auto lockFile = [](const std::filesystem::path& journal) { return journal.parent_path() / ".durable-temporary-journal.lock"; };
    const std::vector<Case> cases {
        { "the journal folder, checked through its parent", [](const auto&) { return std::string("DurableOutput"); }, journalFolder,
            FileError::Code::fileWriteNoPermission, "a folder on the way was replaced" },
        { "the journal folder, checked by its path", [&](const auto& journal) { return journalFolder(journal).string(); }, journalFolder,
            FileError::Code::fileWriteNoPermission, "a folder on the way was replaced" },
        { "a folder above, checked by its path", [&](const auto& journal) { return storageRoot(journal).string(); }, storageRoot,
            FileError::Code::fileWriteNoPermission, "a folder on the way was replaced" },
        { "the lock file, checked by its name", [](const auto&) { return std::string(".durable-temporary-journal.lock"); }, lockFile,
            FileError::Code::fileReadNoPermission, "a journal file was replaced" },
        { "the journal, checked by its name", [](const auto& journal) { return journal.filename().string(); },
            [](const auto& journal) { return journal; }, FileError::Code::fileReadNoPermission, "a journal file was replaced" },
    };
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        test::JournalFixture fixture;
        registerOne(*std::make_unique<Journal>(fixture.journalFile(), Purpose::projectRecovery, nullptr), "a");
        const auto path = Journal(fixture.journalFile(), Purpose::projectRecovery, nullptr).storageURL();
        const auto replaced = testCase.replaced(path);
        const auto journalBytes = test::readFile(path);
        // Moved aside, so the old object lives on, and a new private one of the same kind in its place.
        ReplacingFileSystem fileSystem(testCase.statusName(path), [&] {
            std::filesystem::rename(replaced, fixture.folder / "aside");
            if (std::filesystem::is_directory(fixture.folder / "aside")) {
                std::filesystem::create_directory(replaced);
                std::filesystem::permissions(replaced, std::filesystem::perms::owner_all);
            } else {
                test::writeFile(replaced, "");
                std::filesystem::permissions(replaced, std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);
            }
        });
        Journal journal(fixture.journalFile(), Purpose::projectRecovery, nullptr, fileSystem);
        try {
            journal.recordsSnapshot();
            ADD_FAILURE() << "the replaced entry must be refused";
        } catch (const FileError& error) {
            EXPECT_EQ(error.fileCode(), testCase.code);
            EXPECT_EQ(error.details().at("detail"), testCase.detail);
        }
        // The journal, wherever the replacement took it, is as it was.
        const auto aside = fixture.folder / "aside";
        ASSERT_TRUE(std::filesystem::exists(aside)) << "the replacement was never made";
        auto journalNow = path;
        if (replaced == path)
            journalNow = aside;
        else if (path.string().starts_with(replaced.string() + "/"))
            journalNow = aside / path.lexically_relative(replaced);
        EXPECT_EQ(test::readFile(journalNow), journalBytes);
    }
}

}
