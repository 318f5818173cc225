#include "app/storage/durable/DurableFileMetadataCapture.h"
#include "app/storage/durable/DurableFileMetadataVersion.h"
#include "app/storage/durable/DurableFileReadbackError.h"
#include "app/storage/tests/DigestLayout.h"
#include "platform/crypto/Sha256.h"
#include "platform/fs/FileSystem.h"
#include "platform/fs/PosixError.h"
#include "platform/json/JsonParsing.h"
#include "tests/support/FaultInjectingFileSystem.h"
#include "tests/support/TemporaryDirectory.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <nlohmann/json.hpp>
#include <sys/acl.h>
#include <sys/xattr.h>

namespace durableFileMetadataVersionTests {

using namespace kestrovane;
using Version = DurableFileMetadataVersion;

namespace {

using test::bigEndian;

StoredBytes sha256(const std::string& input)
{
    auto digest = Sha256::hash(input);
    return StoredBytes(digest.begin(), digest.end());
}

FileDescriptor openFile(const std::filesystem::path& path)
{
    return FileSystem::real().openAt(AT_FDCWD, path.string(), O_RDONLY | O_CLOEXEC);
}

bool setAttribute(const std::filesystem::path& path, const char* name, std::string_view value)
{
    return ::setxattr(path.c_str(), name, value.data(), value.size(), 0) == 0;
}

// Attribute calls answered from a list the test controls, for sizes and changes the kernel cannot show.
class ScriptedAttributes : public FileSystem {
public:
    std::function<std::string(int listing)> list; // names, each ended by a zero byte
    std::function<std::size_t(const std::string&)> valueSize = [](const std::string&) { return std::size_t { 0 }; };
    std::function<void(const std::string&)> onSizeQuery = [](const std::string&) {};
    int listings = 0;

    std::size_t extendedAttributeListSize(int) override { return list(listings).size(); }
    std::size_t listExtendedAttributes(int, std::span<char> buffer) override
    {
        auto names = list(listings++);
        std::copy(names.begin(), names.end(), buffer.begin());
        return names.size();
    }
    std::size_t extendedAttributeSize(int, const std::string& name) override
    {
        onSizeQuery(name);
        return valueSize(name);
    }
    std::size_t readExtendedAttribute(int, const std::string& name, std::span<char> buffer) override
    {
        return std::min(buffer.size(), valueSize(name));
    }
};

}

TEST(DurableFileMetadataVersion, AttributesAreDigestedInByteOrderAndEmptyValuesAreNeverRead)
{
    test::TemporaryDirectory folder;
    auto file = folder.write("file", "content");
    if (!setAttribute(file, "user.com.c", ""))
        GTEST_SKIP() << "the temporary folder's file system takes no user attributes";
    ASSERT_TRUE(setAttribute(file, "user.com.b.x", "bx"));
    ASSERT_TRUE(setAttribute(file, "user.com.b", "b"));
    ASSERT_TRUE(setAttribute(file, "user.Com.a", "A-value"));

    test::FaultInjectingFileSystem fileSystem;
    fileSystem.fail(FileCall::readAttribute, EIO, -1, "user.com.c");
    auto descriptor = openFile(file);
    auto version = Version::capture(descriptor.get(), {}, fileSystem);

    std::string input(DurableFileMetadataCapture::attributeDigestTag);
    input += bigEndian(4);
    for (const auto& [name, value] : std::vector<std::pair<std::string, std::string>> {
             { "user.Com.a", "A-value" }, { "user.com.b", "b" }, { "user.com.b.x", "bx" }, { "user.com.c", "" } })
        input += bigEndian(name.size()) + name + bigEndian(value.size()) + value;
    EXPECT_EQ(version.extendedAttributeCount, 4u);
    EXPECT_EQ(version.extendedAttributeDigest, sha256(input));
    EXPECT_EQ(version.schemaVersion, 1);
}

TEST(DurableFileMetadataVersion, AFileWithoutAttributesOrAccessListHasTheEmptyVersion)
{
    test::TemporaryDirectory folder;
    auto first = folder.write("first", "a");
    auto second = folder.write("second", "something else");
    auto version = Version::capture(openFile(first).get());
    EXPECT_EQ(version.extendedAttributeCount, 0u);
    EXPECT_EQ(version.extendedAttributeDigest, sha256(std::string(DurableFileMetadataCapture::attributeDigestTag) + bigEndian(0)));
    EXPECT_FALSE(version.hasExtendedACL);
    EXPECT_EQ(version.aclEntryCount, 0u);
    EXPECT_EQ(version.aclDigest, sha256(std::string(DurableFileMetadataCapture::aclAbsentTag)));
    EXPECT_EQ(version, Version::capture(openFile(second).get()));
    EXPECT_EQ(version.canonicalRecord(), Version::capture(openFile(second).get()).canonicalRecord());
}

TEST(DurableFileMetadataVersion, AnExcludedNameNeitherCountsNorChangesTheVersion)
{
    test::TemporaryDirectory folder;
    auto plain = folder.write("plain", "");
    auto file = folder.write("file", "");
    if (!setAttribute(file, "user.kestrovane.lastUsed", "1"))
        GTEST_SKIP() << "the temporary folder's file system takes no user attributes";
    auto excludeAll = [](std::string_view) { return true; };
    auto before = Version::capture(openFile(file).get(), excludeAll);
    ASSERT_TRUE(setAttribute(file, "user.kestrovane.lastUsed", "2"));
    EXPECT_EQ(Version::capture(openFile(file).get(), excludeAll), before);
    EXPECT_EQ(before, Version::capture(openFile(plain).get()));
    EXPECT_NE(Version::capture(openFile(file).get()), before);
}

TEST(DurableFileMetadataVersion, AnExtendedAccessListIsDigestedWithItsEntries)
{
    test::TemporaryDirectory folder;
    auto file = folder.write("file", "");
    acl_t acl = acl_from_text("u::rw-,u:12345:r--,g::---,m::r--,o::---");
    bool applied = acl_set_file(file.c_str(), ACL_TYPE_ACCESS, acl) == 0;
    acl_free(acl);
    if (!applied)
        GTEST_SKIP() << "the temporary folder's file system takes no ACLs";
    auto version = Version::capture(openFile(file).get());
    EXPECT_TRUE(version.hasExtendedACL);
    EXPECT_EQ(version.aclEntryCount, 5u);
    EXPECT_NE(version.aclDigest, sha256(std::string(DurableFileMetadataCapture::aclAbsentTag)));

    test::FaultInjectingFileSystem noAcls;
    noAcls.fail(FileCall::accessControl, ENOTSUP, -1);
    auto unsupported = Version::capture(openFile(file).get(), {}, noAcls);
    EXPECT_FALSE(unsupported.hasExtendedACL);
    EXPECT_EQ(unsupported.aclDigest, sha256(std::string(DurableFileMetadataCapture::aclAbsentTag)));
}

TEST(DurableFileMetadataVersion, TheBudgetHoldsExactlyAndNotOneByteMore)
{
    test::TemporaryDirectory folder;
    auto file = folder.write("file", "");
    const std::string name = "user.big";
    for (auto [extra, passes] : std::vector<std::pair<std::uint64_t, bool>> { { 0, true }, { 1, false } }) {
        SCOPED_TRACE(passes ? "exactly the budget" : "one byte over");
        ScriptedAttributes fileSystem;
        fileSystem.list = [&](int) { return name + '\0'; };
        fileSystem.valueSize = [&, over = extra](const std::string&) {
            return static_cast<std::size_t>(DurableFileMetadataCapture::captureBudget - (name.size() + 1) + over);
        };
        auto descriptor = openFile(file);
        if (passes) {
            EXPECT_EQ(Version::capture(descriptor.get(), {}, fileSystem).extendedAttributeCount, 1u);
            continue;
        }
        try {
            Version::capture(descriptor.get(), {}, fileSystem);
            FAIL() << "one byte over the budget must fail";
        } catch (const PosixError& error) {
            EXPECT_EQ(error.errorNumber(), EIO);
        }
    }
}

TEST(DurableFileMetadataVersion, MovingMetadataIsRetriedThreeTimesAndMovingContentFailsAtOnce)
{
    test::TemporaryDirectory folder;
    auto file = folder.write("file", "content");
    auto descriptor = openFile(file);
    std::string first = std::string("user.a") + '\0';
    std::string second = std::string("user.b") + '\0';

    ScriptedAttributes alwaysMoving;
    alwaysMoving.list = [&](int listing) { return listing % 2 == 0 ? first : second; };
    try {
        Version::capture(descriptor.get(), {}, alwaysMoving);
        FAIL() << "metadata that never stands still must fail";
    } catch (const DurableFileReadbackError& error) {
        EXPECT_EQ(error.phase(), DurableFileReadbackError::Phase::metadataRead);
    }
    EXPECT_EQ(alwaysMoving.listings, 6);

    ScriptedAttributes movingOnce;
    movingOnce.list = [&](int listing) { return listing == 1 ? second : first; };
    EXPECT_EQ(Version::capture(descriptor.get(), {}, movingOnce).extendedAttributeCount, 1u);
    EXPECT_EQ(movingOnce.listings, 4);

    ScriptedAttributes growing;
    growing.list = [&](int) { return first; };
    growing.onSizeQuery = [&](const std::string&) { test::writeFile(file, "content grew"); };
    try {
        Version::capture(descriptor.get(), {}, growing);
        FAIL() << "a file written during the capture must fail";
    } catch (const PosixError& error) {
        EXPECT_EQ(error.errorNumber(), EIO);
    }
    EXPECT_EQ(growing.listings, 2);
}

TEST(DurableFileMetadataVersion, BadNameListsFail)
{
    test::TemporaryDirectory folder;
    auto descriptor = openFile(folder.write("file", ""));
    struct Case {
        const char* name;
        std::string list;
    };
    const std::vector<Case> cases {
        { "empty name", std::string("user.a\0\0user.b\0", 15) },
        { "duplicate", std::string("user.a\0user.a\0", 14) },
        { "not UTF-8", std::string("user.\xff\0", 7) },
        { "name too long", "user." + std::string(251, 'n') + '\0' },
        { "missing terminator", "user.a" },
    };
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        ScriptedAttributes fileSystem;
        fileSystem.list = [&](int) { return testCase.list; };
        try {
            Version::capture(descriptor.get(), {}, fileSystem);
            ADD_FAILURE() << "the list must be refused";
        } catch (const PosixError& error) {
            EXPECT_EQ(error.errorNumber(), EIO);
        }
    }
    ScriptedAttributes longest;
    longest.list = [](int) { return "user." + std::string(250, 'n') + '\0'; };
    EXPECT_EQ(Version::capture(descriptor.get(), {}, longest).extendedAttributeCount, 1u);
}

TEST(DurableFileMetadataVersion, JsonRequiresEveryKeyAndIgnoresUnknownOnes)
{
    Version version { 1, 2, StoredBytes(32, 0xab), true, 3, StoredBytes(32, 0x01) };
    auto json = Version::encode(version);
    EXPECT_EQ(Version::decode(parseJson(json.dump())), version);
    auto extra = json;
    extra["future"] = "value";
    EXPECT_EQ(Version::decode(extra), version);
    auto other = Version::decode(parseJson(R"({"schemaVersion":7,"extendedAttributeCount":0,"extendedAttributeDigest":"AQI=",
        "hasExtendedACL":false,"aclEntryCount":0,"aclDigest":""})"));
    EXPECT_EQ(other.schemaVersion, 7);
    EXPECT_EQ(other.extendedAttributeDigest, (StoredBytes { 1, 2 }));
    for (const char* key : { "aclDigest", "schemaVersion", "hasExtendedACL" }) {
        SCOPED_TRACE(key);
        auto missing = json;
        missing.erase(key);
        EXPECT_THROW(Version::decode(missing), CodingError);
    }
    auto wrongType = json;
    wrongType["hasExtendedACL"] = 1;
    EXPECT_THROW(Version::decode(wrongType), CodingError);
}

TEST(DurableFileMetadataVersion, CanonicalRecordsDifferExactlyWhenVersionsDo)
{
    Version version { 1, 2, StoredBytes(32, 0xab), true, 3, StoredBytes(32, 0x01) };
    auto record = version.canonicalRecord();
    std::string expected(DurableFileMetadataCapture::metadataRecordTag);
    expected += bigEndian(1) + bigEndian(2) + bigEndian(32) + std::string(32, '\xab') + '\x01' + bigEndian(3) + bigEndian(32)
        + std::string(32, '\x01');
    EXPECT_EQ(record, expected);
    auto changed = version;
    changed.hasExtendedACL = false;
    EXPECT_NE(changed.canonicalRecord(), record);
}

}
