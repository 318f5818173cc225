#include "app/storage/durable/DurableTemporaryJournalEnvelope.h"
#include "app/storage/durable/DurableTemporaryRecord.h"
#include "platform/json/JsonParsing.h"

#include <gtest/gtest.h>

#include <limits>
#include <sys/stat.h>

namespace durableTemporaryRecordTests {

using namespace kestrovane;
using Record = DurableTemporaryRecord;
using Envelope = DurableTemporaryJournalEnvelope;

namespace {

Record minimalRecord()
{
    Record record;
    record.id = *Uuid::fromString("6F9619FF-8B86-D011-B42D-00C04FC964FF");
    record.temporaryPath = "/out/.kestrovane-durable-1.tmp";
    record.destinationPath = "/out/movie.mp4";
    record.phase = Record::Phase::building;
    record.operation = Record::Operation::uncommitted;
    record.createdAt = 787000000.123456789;
    record.updatedAt = 787000001.5;
    return record;
}

Record fullRecord()
{
    auto record = minimalRecord();
    record.recoveryPath = "/out/.kestrovane-output-recovery-1.mp4";
    record.temporaryIdentity = DurableTemporaryIdentity { std::numeric_limits<std::uint64_t>::max(), 2, 3, S_IFREG };
    record.expectedDisplacedIdentity = DurableTemporaryIdentity { 1, 5, 6, S_IFREG };
    record.artifactIdentity = record.temporaryIdentity;
    record.cleanupClaimPath = "/out/.kestrovane-cleanup-1/artifact";
    record.cleanupHoldingIdentity = DurableTemporaryIdentity { 1, 7, 8, S_IFDIR };
    record.phase = Record::Phase::cleanupPending;
    record.operation = Record::Operation::regularFileQuarantine;
    RegularCommitFileVersion version;
    version.identity = { 1, 5, 6, S_IFREG };
    version.mode = S_IFREG | 0644;
    version.flags = 0;
    version.size = 12;
    record.expectedDisplacedVersion = version;
    record.artifactVersion = version;
    record.expectedDisplacedProjectVersion = ProjectBundleDurableVersion { 3, { 1, 9, 9, S_IFDIR }, 4, StoredBytes(32, 7) };
    record.artifactProjectVersion = record.expectedDisplacedProjectVersion;
    record.ownsMarkedReplacementTemporary = true;
    return record;
}

}

TEST(DurableTemporaryRecord, RoundTripsEveryFieldAndLeavesAbsentOnesOut)
{
    for (const auto& record : { minimalRecord(), fullRecord() }) {
        auto text = Record::encode(record).dump();
        EXPECT_EQ(Record::decode(parseJson(text)), record);
        EXPECT_EQ(Record::encode(Record::decode(parseJson(text))).dump(), text);
    }
    auto minimal = Record::encode(minimalRecord());
    EXPECT_EQ(minimal.size(), 7u);
    EXPECT_EQ(minimal["id"], "6F9619FF-8B86-D011-B42D-00C04FC964FF");
    EXPECT_EQ(minimal["phase"], "building");
}

TEST(DurableTemporaryRecord, DatesReadBackAsTheSameDouble)
{
    auto record = minimalRecord();
    record.updatedAt = 0.1 + 0.2;
    record.createdAt = 787'654'321.000000119;
    auto decoded = Record::decode(parseJson(Record::encode(record).dump()));
    EXPECT_EQ(decoded.updatedAt, record.updatedAt);
    EXPECT_EQ(decoded.createdAt, record.createdAt);
}

TEST(DurableTemporaryRecord, EqualityCoversEveryField)
{
    auto other = fullRecord();
    other.updatedAt += 0.001;
    EXPECT_NE(other, fullRecord());
    auto otherVersion = fullRecord();
    otherVersion.artifactVersion->size += 1;
    EXPECT_NE(otherVersion, fullRecord());
    EXPECT_EQ(fullRecord(), fullRecord());
}

TEST(DurableTemporaryRecord, DecodingIsStrictAboutWhatItKnowsAndIgnoresWhatItDoesNot)
{
    auto valid = Record::encode(minimalRecord());
    struct Case {
        const char* name;
        std::function<void(nlohmann::json&)> change;
        bool decodes;
    };
    const std::vector<Case> cases {
        { "unknown key", [](nlohmann::json& json) { json["futureField"] = 1; }, true },
        { "null optional", [](nlohmann::json& json) { json["recoveryPath"] = nullptr; }, true },
        { "missing destination", [](nlohmann::json& json) { json.erase("destinationPath"); }, false },
        { "unknown phase", [](nlohmann::json& json) { json["phase"] = "finished"; }, false },
        { "unknown operation", [](nlohmann::json& json) { json["operation"] = "copy"; }, false },
        { "bad id", [](nlohmann::json& json) { json["id"] = "not-a-uuid"; }, false },
        { "date as text", [](nlohmann::json& json) { json["createdAt"] = "2024"; }, false },
        { "negative inode", [](nlohmann::json& json) { json["artifactIdentity"] = { { "device", 1 }, { "inode", -1 }, { "generation", 0 }, { "fileType", 0 } }; }, false },
        { "null required", [](nlohmann::json& json) { json["temporaryPath"] = nullptr; }, false },
    };
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        auto json = valid;
        testCase.change(json);
        if (testCase.decodes) {
            EXPECT_EQ(Record::decode(json), minimalRecord());
        } else {
            EXPECT_THROW(Record::decode(json), CodingError);
        }
    }
}

TEST(DurableTemporaryJournalEnvelope, OneBadRecordMakesTheWholeEnvelopeUnreadable)
{
    Envelope envelope;
    envelope.records = { minimalRecord(), fullRecord() };
    envelope.recoveryNoticeAcknowledgements = nlohmann::json { { "version", 1 } };
    auto json = Envelope::encode(envelope);
    EXPECT_EQ(Envelope::decode(parseJson(json.dump())), envelope);
    json["records"][1]["phase"] = "unknown";
    EXPECT_THROW(Envelope::decode(json), CodingError);
    EXPECT_THROW(Envelope::decode(parseJson(R"({"version":1})")), CodingError);
    EXPECT_THROW(Envelope::decode(parseJson(R"({"version":1,"records":[],"activeRecordingSession":[]})")), CodingError);
    EXPECT_EQ(Envelope::encode(Envelope::empty()).dump(), R"({"records":[],"version":1})");
}

TEST(DurableTemporaryJournalEnvelope, PurposesAllowOnlyTheirOwnParts)
{
    using Purpose = DurableJournalStoragePurpose;
    Envelope withRecords;
    withRecords.records = { minimalRecord() };
    Envelope withSession;
    withSession.activeRecordingSession = nlohmann::json::object();
    Envelope withAcknowledgements;
    withAcknowledgements.recoveryNoticeAcknowledgements = nlohmann::json::object();
    EXPECT_TRUE(withRecords.isAllowedFor(Purpose::projectRecovery));
    EXPECT_FALSE(withRecords.isAllowedFor(Purpose::recordingSession));
    EXPECT_TRUE(withSession.isAllowedFor(Purpose::recordingSession));
    EXPECT_FALSE(withSession.isAllowedFor(Purpose::projectRecovery));
    EXPECT_FALSE(withSession.isAllowedFor(Purpose::recordingOwnership));
    EXPECT_TRUE(withAcknowledgements.isAllowedFor(Purpose::recoveryNoticeAcknowledgements));
    EXPECT_FALSE(withAcknowledgements.isAllowedFor(Purpose::recordingRescueNotices));
    for (auto purpose : { Purpose::projectRecovery, Purpose::recordingSession, Purpose::recordingOwnership,
             Purpose::recordingRescueNotices, Purpose::recoveryNoticeAcknowledgements })
        EXPECT_TRUE(Envelope::empty().isAllowedFor(purpose));
}

}
