#include "app/recovery/notices/DurableRecoveryNoticeJournal.h"
#include "app/storage/tests/RecoveryStorageFixture.h"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

namespace durableRecoveryNoticeJournalTests {

using namespace kestrovane;
using PathList = std::vector<std::string>;

namespace {

struct NoticeJournalFixture : test::JournalFixture {
    std::filesystem::path file = storageRoot() / DurableRecoveryNoticeJournal::defaultFilename;
    DurableRecoveryNoticeJournal journal { file, &lease };

    std::vector<std::uint8_t> fingerprint(std::size_t bytes = DurableRecoveryNoticeJournal::fingerprintBytes) const { return std::vector<std::uint8_t>(bytes, 7); }
    static void passes(const DurableRecoveryNoticeJournal::Payload&) { }

    void store(const nlohmann::json& contents) const
    {
        std::filesystem::create_directories(file.parent_path());
        test::writeFile(file, contents.dump());
        std::filesystem::permissions(file, std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);
    }

    std::optional<DurableRecoveryNoticeJournal::Failure> failureOf(const std::function<void()>& action) const
    {
        try {
            action();
        } catch (const DurableRecoveryNoticeJournal::Failure& failure) {
            return failure;
        }
        return std::nullopt;
    }
};

nlohmann::json storedFile(const nlohmann::json& section, const nlohmann::json& records = nlohmann::json::array())
{
    return { { "version", 1 }, { "records", records }, { "recoveryNoticeAcknowledgements", section } };
}

}

TEST(DurableRecoveryNoticeJournal, AMissingFileReadsAsTheEmptyPayloadAndIsNotCreated)
{
    NoticeJournalFixture fixture;
    EXPECT_EQ(fixture.journal.payload(), DurableRecoveryNoticeJournal::Payload::empty());
    EXPECT_FALSE(fixture.journal.payload().reportedRecoveries);
    fixture.journal.report({}, 10);
    EXPECT_FALSE(std::filesystem::exists(fixture.file));
}

TEST(DurableRecoveryNoticeJournal, ReportsAreDeduplicatedSortedAndNeverMerged)
{
    NoticeJournalFixture fixture;
    fixture.journal.report({ "/b", "/a", "/b" }, 10);
    fixture.journal.report({ "/b", "/a" }, 11);
    fixture.journal.report({ "/" }, 12);

    const auto payload = fixture.journal.payload();
    ASSERT_TRUE(payload.reportedRecoveries);
    const auto& recoveries = *payload.reportedRecoveries;
    ASSERT_EQ(recoveries.size(), 3u);
    EXPECT_EQ(recoveries[0].paths, (PathList { "/a", "/b" }));
    EXPECT_EQ(recoveries[0].createdAt, 10);
    EXPECT_EQ(recoveries[1].paths, (PathList { "/a", "/b" }));
    EXPECT_NE(recoveries[0].id, recoveries[1].id);
    EXPECT_EQ(recoveries[2].paths, PathList { "/" });
    const auto stored = nlohmann::json::parse(test::readFile(fixture.file));
    EXPECT_EQ(stored.at("recoveryNoticeAcknowledgements").at("reportedRecoveries").at(0).at("id"), recoveries[0].id.string());
}

TEST(DurableRecoveryNoticeJournal, InvalidInputAndInvalidStoredFilesFailAndLeaveTheFileAsItWas)
{
    const auto valid = nlohmann::json { { "noticeID", "n1" }, { "fingerprint", std::string(43, 'A') + "=" }, { "acknowledgedAt", 5 } };
    auto twoForOne = nlohmann::json { { "version", 1 }, { "acknowledgements", { valid, valid } } };
    auto shortPrint = valid;
    shortPrint["fingerprint"] = std::string(42, 'A') + "==";
    struct Case {
        const char* name;
        std::optional<nlohmann::json> stored;
        std::function<void(NoticeJournalFixture&)> action;
    };
    const auto report = [](PathList paths) { return [paths](NoticeJournalFixture& fixture) { fixture.journal.report(paths, 1); }; };
    const auto acknowledge = [](std::string id, std::size_t bytes) {
        return [id, bytes](NoticeJournalFixture& fixture) { fixture.journal.acknowledge(id, fixture.fingerprint(bytes), 1, NoticeJournalFixture::passes); };
    };
    const std::vector<Case> cases {
        { "a relative path", std::nullopt, report({ "a/b" }) },
        { "a trailing slash", std::nullopt, report({ "/a/" }) },
        { "two slashes in a row", std::nullopt, report({ "/a//b" }) },
        { "a dot component", std::nullopt, report({ "/a/./b" }) },
        { "a dot-dot component", std::nullopt, report({ "/a/../b" }) },
        { "a NUL", std::nullopt, report({ std::string("/a\0b", 4) }) },
        { "a path over 4096 bytes", std::nullopt, report({ "/" + std::string(4096, 'a') }) },
        { "an empty notice id", std::nullopt, acknowledge("", 32) },
        { "a 129-byte notice id", std::nullopt, acknowledge(std::string(129, 'n'), 32) },
        { "a 31-byte fingerprint", std::nullopt, acknowledge("n", 31) },
        { "a 33-byte fingerprint", std::nullopt, acknowledge("n", 33) },
        { "a stored version 2", storedFile({ { "version", 2 }, { "acknowledgements", nlohmann::json::array() } }), report({ "/a" }) },
        { "two stored acknowledgements of one notice", storedFile(twoForOne), report({ "/a" }) },
        { "a stored 31-byte fingerprint", storedFile({ { "version", 1 }, { "acknowledgements", { shortPrint } } }), acknowledge("n", 32) },
        { "a stored section without its version", storedFile({ { "acknowledgements", nlohmann::json::array() } }), report({ "/a" }) },
        { "a stored acknowledgement without its fingerprint", storedFile({ { "version", 1 }, { "acknowledgements", { { { "noticeID", "n1" }, { "acknowledgedAt", 5 } } } } }),
            acknowledge("n", 32) },
        { "a stored section that is a list", storedFile(nlohmann::json::array({ 1 })), report({ "/a" }) },
        { "foreign records", storedFile({ { "version", 1 }, { "acknowledgements", nlohmann::json::array() } }, nlohmann::json::array({ { { "id", "x" } } })),
            acknowledge("n", 32) },
    };
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        NoticeJournalFixture fixture;
        std::optional<std::string> before;
        if (testCase.stored) {
            fixture.store(*testCase.stored);
            before = test::readFile(fixture.file);
            EXPECT_ANY_THROW(fixture.journal.payload());
        }
        EXPECT_EQ(fixture.failureOf([&] { testCase.action(fixture); }), DurableRecoveryNoticeJournal::Failure::unreadable(fixture.journal.storageURL()));
        if (before)
            EXPECT_EQ(test::readFile(fixture.file), *before);
        else
            EXPECT_FALSE(std::filesystem::exists(fixture.file));
    }
}

TEST(DurableRecoveryNoticeJournal, AValidStoredFileIsReadAsWritten)
{
    NoticeJournalFixture fixture;
    fixture.store(storedFile({ { "version", 1 },
        { "acknowledgements", { { { "noticeID", "n1" }, { "fingerprint", std::string(43, 'A') + "=" }, { "acknowledgedAt", 5.5 } } } } }));
    const auto payload = fixture.journal.payload();
    EXPECT_EQ(payload.acknowledgements, (std::vector<DurableRecoveryNoticeJournal::Acknowledgement> { { "n1", std::vector<std::uint8_t>(32, 0), 5.5 } }));
    EXPECT_FALSE(payload.reportedRecoveries);
}

TEST(DurableRecoveryNoticeJournal, AcknowledgingTwiceKeepsOneEntryLastAndAFailingCheckWritesNothing)
{
    NoticeJournalFixture fixture;
    fixture.journal.acknowledge("first", fixture.fingerprint(), 1, NoticeJournalFixture::passes);
    fixture.journal.acknowledge("second", fixture.fingerprint(), 2, NoticeJournalFixture::passes);
    std::optional<DurableRecoveryNoticeJournal::Payload> seen;
    fixture.journal.acknowledge("first", fixture.fingerprint(), 3, [&](const DurableRecoveryNoticeJournal::Payload& payload) { seen = payload; });

    ASSERT_TRUE(seen);
    EXPECT_EQ(seen->acknowledgements.size(), 2u);
    const auto payload = fixture.journal.payload();
    ASSERT_EQ(payload.acknowledgements.size(), 2u);
    EXPECT_EQ(payload.acknowledgements[0].noticeID, "second");
    EXPECT_EQ(payload.acknowledgements[1], (DurableRecoveryNoticeJournal::Acknowledgement { "first", fixture.fingerprint(), 3 }));

    const auto before = test::readFile(fixture.file);
    struct CheckFailed : std::runtime_error {
        CheckFailed() : std::runtime_error("changed") { }
    };
    EXPECT_THROW(fixture.journal.acknowledge("third", fixture.fingerprint(), 4, [](const DurableRecoveryNoticeJournal::Payload&) { throw CheckFailed(); }), CheckFailed);
    EXPECT_EQ(test::readFile(fixture.file), before);
}

TEST(DurableRecoveryNoticeJournal, ARefusedLeaseFailsEveryOperationButAnEmptyReport)
{
    NoticeJournalFixture fixture;
    SharedRecoveryProcessLease idle(fixture.folder / "elsewhere", SharedRecoveryProcessLease::sharedLockFilename);
    DurableRecoveryNoticeJournal refused(fixture.file, &idle);
    EXPECT_ANY_THROW(refused.payload());
    EXPECT_EQ(fixture.failureOf([&] { refused.report({ "/a" }, 1); }), DurableRecoveryNoticeJournal::Failure::unreadable(refused.storageURL()));
    EXPECT_EQ(fixture.failureOf([&] { refused.acknowledge("n", fixture.fingerprint(), 1, NoticeJournalFixture::passes); }),
        DurableRecoveryNoticeJournal::Failure::unreadable(refused.storageURL()));
    EXPECT_NO_THROW(refused.report({}, 1));
    EXPECT_FALSE(std::filesystem::exists(fixture.file));
}

}
