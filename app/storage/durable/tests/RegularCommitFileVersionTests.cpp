#include "app/storage/durable/ExportError.h"
#include "app/storage/durable/RegularCommitFileVersion.h"
#include "platform/fs/FileSystem.h"
#include "platform/fs/PosixError.h"
#include "platform/json/JsonParsing.h"
#include "platform/log/Log.h"
#include "tests/support/FaultInjectingFileSystem.h"
#include "tests/support/TemporaryDirectory.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <nlohmann/json.hpp>
#include <sys/stat.h>
#include <sys/xattr.h>

namespace regularCommitFileVersionTests {

using namespace kestrovane;
using Version = RegularCommitFileVersion;

namespace {

FileDescriptor openFile(const std::filesystem::path& path, int flags = O_RDONLY)
{
    return FileSystem::real().openAt(AT_FDCWD, path.string(), flags | O_CLOEXEC);
}

std::vector<LogRecord> versionLines(std::vector<LogRecord>& records)
{
    std::vector<LogRecord> lines;
    for (const auto& record : records) {
        if (record.category == "RegularCommitFileVersion")
            lines.push_back(record);
    }
    return lines;
}

std::string field(const LogRecord& record, const std::string& name)
{
    for (const auto& [key, value] : record.fields) {
        if (key == name)
            return value;
    }
    return "<absent>";
}

// A version as a capture with content proof would make it.
Version sampleVersion()
{
    Version version;
    version.identity = { 1, 2, 3, S_IFREG };
    version.mode = S_IFREG | 0644;
    version.flags = 0;
    version.owner = 501;
    version.group = 20;
    version.linkCount = 1;
    version.size = 10;
    version.birthSeconds = 100;
    version.birthNanoseconds = 1;
    version.modificationSeconds = 200;
    version.modificationNanoseconds = 2;
    version.changeSeconds = 300;
    version.changeNanoseconds = 3;
    version.metadataVersion = DurableFileMetadataVersion { 1, 0, StoredBytes(32, 1), false, 0, StoredBytes(32, 2) };
    version.contentProof = DurableFileContentProof::digestProof(StoredBytes(32, 9));
    return version;
}

// Adds flags that change on every status call, as another process toggling one would.
class TogglingFlags : public FileSystem {
public:
    int attempts = 0;

protected:
    std::uint32_t injectedFlags(const FileStatus&) override { return (++m_statusCalls % 2) ? FileFlags::hidden : 0; }
    FileTime coarseRealTime() override
    {
        ++attempts;
        return FileSystem::coarseRealTime();
    }

private:
    int m_statusCalls = 0;
};

// Appends to the file the first time its content is read.
class GrowingWhileRead : public FileSystem {
public:
    explicit GrowingWhileRead(std::filesystem::path path)
        : m_path(std::move(path))
    {
    }

protected:
    int injectedError(FileCall call, std::string_view) override
    {
        if (call == FileCall::read && !m_grown) {
            m_grown = true;
            test::writeFile(m_path, "0123456789 and more");
        }
        return 0;
    }

private:
    std::filesystem::path m_path;
    bool m_grown = false;
};

}

TEST(RegularCommitFileVersion, CaptureByPathTellsMissingLinkFolderAndFile)
{
    test::TemporaryDirectory folder;
    auto file = folder.write("file", "content");
    std::filesystem::create_symlink(file, folder / "link");
    std::filesystem::create_directory(folder / "folder");

    EXPECT_FALSE(Version::capture(folder / "missing", true));

    test::FaultInjectingFileSystem fileSystem;
    auto link = Version::capture(folder / "link", true, fileSystem);
    ASSERT_TRUE(link);
    EXPECT_EQ(link->identity.fileType, S_IFLNK);
    EXPECT_FALSE(link->metadataVersion);
    EXPECT_EQ(fileSystem.calls(FileCall::open), 0);

    auto directory = Version::capture(folder / "folder", true);
    ASSERT_TRUE(directory);
    EXPECT_EQ(directory->identity.fileType, S_IFDIR);
    EXPECT_FALSE(directory->metadataVersion);

    auto regular = Version::capture(file, true);
    ASSERT_TRUE(regular);
    EXPECT_EQ(regular->identity.fileType, S_IFREG);
    EXPECT_EQ(regular->size, 7);
    EXPECT_TRUE(regular->metadataVersion);
    ASSERT_TRUE(regular->contentProof);
    EXPECT_TRUE(regular->contentProof->digestBytes());
    EXPECT_FALSE(Version::capture(file, false)->contentProof);
}

TEST(RegularCommitFileVersion, AFileGoneBeforeItIsOpenedIsAnError)
{
    test::TemporaryDirectory folder;
    auto file = folder.write("file", "content");
    test::FaultInjectingFileSystem fileSystem;
    fileSystem.fail(FileCall::open, ENOENT);
    try {
        Version::capture(file, true, fileSystem);
        FAIL() << "a file removed between inspection and opening must not read as absent";
    } catch (const PosixError& error) {
        EXPECT_EQ(error.errorNumber(), ENOENT);
    }
}

TEST(RegularCommitFileVersion, AFolderDescriptorIsNotAnOutput)
{
    test::TemporaryDirectory folder;
    auto descriptor = openFile(folder.path(), O_RDONLY | O_DIRECTORY);
    try {
        Version::captureOnce(descriptor.get(), true, FileSystem::real());
        FAIL() << "a folder must be refused";
    } catch (const ExportError& error) {
        EXPECT_EQ(error.kind(), ExportError::Kind::invalidOutputDestination);
    }
}

TEST(RegularCommitFileVersion, FlagsMovingInEveryAttemptFailAfterThreeAttempts)
{
    test::TemporaryDirectory folder;
    auto descriptor = openFile(folder.write("file", "content"));
    TogglingFlags fileSystem;
    try {
        Version::capture(descriptor.get(), fileSystem);
        FAIL() << "a file whose flags never stand still must fail";
    } catch (const DurableFileReadbackError& error) {
        EXPECT_EQ(error.phase(), DurableFileReadbackError::Phase::metadataRead);
        EXPECT_EQ(error.message(), "The file\u2019s metadata kept changing while Kestrovane was checking it, so nothing was changed.");
    }
    EXPECT_EQ(fileSystem.attempts, 3);
}

TEST(RegularCommitFileVersion, AFileThatGrowsWhileItIsProvedFailsAtOnce)
{
    test::TemporaryDirectory folder;
    auto file = folder.write("file", "0123456789");
    auto descriptor = openFile(file);
    GrowingWhileRead fileSystem(file);
    std::vector<LogRecord> records;
    ScopedLogCapture capture([&](const LogRecord& record) { records.push_back(record); });
    try {
        Version::capture(descriptor.get(), fileSystem);
        FAIL() << "a file that changed while read must be refused";
    } catch (const ExportError& error) {
        EXPECT_EQ(error.kind(), ExportError::Kind::invalidOutputDestination);
    }
    auto lines = versionLines(records);
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0].message, "Regular file changed during readback");
    EXPECT_EQ(field(lines[0], "phase"), "metadata-read");
    EXPECT_NE(field(lines[0], "fields").find("size"), std::string::npos);
}

TEST(RegularCommitFileVersion, ComparisonsAcceptOnlyTheDriftTheyAllow)
{
    auto expected = sampleVersion();
    struct Case {
        const char* name;
        std::function<void(Version& observed, Version& expected)> change;
        bool exactly;
        bool renamed;         // requiring equal metadata, no tolerance
        bool renamedTolerant; // not requiring metadata, tolerating bookkeeping-flag removal
        bool drift;
    };
    const std::vector<Case> cases {
        { "same", [](Version&, Version&) {}, true, true, true, true },
        { "hidden flag added", [](Version& o, Version&) { o.flags = 0x8000; }, false, true, true, true },
        { "expected hidden flag missing", [](Version&, Version& e) { e.flags = 0x8000; }, false, false, true, false },
        { "other flag added", [](Version& o, Version&) { o.flags = 0x2; }, false, false, false, false },
        { "change time and attributes", [](Version& o, Version&) {
             o.changeSeconds += 1;
             o.metadataVersion->extendedAttributeCount = 1;
         }, false, false, true, true },
        { "size", [](Version& o, Version&) { o.size += 1; }, false, false, false, false },
        { "modification time", [](Version& o, Version&) { o.modificationNanoseconds += 1; }, false, false, false, false },
        { "no content proof", [](Version& o, Version& e) { o.contentProof.reset(); e.contentProof.reset(); }, true, false, false, false },
        { "dataless on both sides", [](Version& o, Version& e) {
             o.contentProof = DurableFileContentProof::datalessUnread();
             e.contentProof = DurableFileContentProof::datalessUnread();
         }, true, false, false, false },
        { "decoded without flags", [](Version& o, Version& e) { o.flags.reset(); e.flags.reset(); }, false, false, false, false },
        { "decoded without birth", [](Version& o, Version& e) { o.birthSeconds.reset(); e.birthSeconds.reset(); }, false, false, false, false },
    };
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        auto observed = sampleVersion();
        auto wanted = expected;
        testCase.change(observed, wanted);
        EXPECT_EQ(observed.matchesStatExactly(wanted), testCase.exactly);
        EXPECT_EQ(observed.matchesRenamedVersion(wanted, true, false), testCase.renamed);
        EXPECT_EQ(observed.matchesRenamedVersion(wanted, false, true), testCase.renamedTolerant);
        EXPECT_EQ(observed.matchesIgnoringMetadataDrift(wanted), testCase.drift);
    }
    auto withoutFlags = expected;
    withoutFlags.flags.reset();
    EXPECT_EQ(withoutFlags, withoutFlags);
    EXPECT_FALSE(withoutFlags.matchesStatExactly(withoutFlags));
}

TEST(RegularCommitFileVersion, ADescriptorCaptureDiffersFromAStatusOnlyVersionOnlyInWhatItAdds)
{
    test::TemporaryDirectory folder;
    auto file = folder.write("file", "content");
    auto captured = Version::capture(openFile(file).get());
    auto statusOnly = Version::from(FileSystem::real().statusAt(AT_FDCWD, file.string()));
    EXPECT_EQ(captured.renameDifferences(statusOnly), (std::vector<std::string> { "extendedAttributes", "acl", "contentProof" }));
    EXPECT_TRUE(captured.renameDifferences(captured).empty());

    std::vector<LogRecord> records;
    ScopedLogCapture capture([&](const LogRecord& record) { records.push_back(record); });
    captured.logStatChange(statusOnly, "open-read");
    auto lines = versionLines(records);
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0].renderedText(), "Regular file changed during readback phase=open-read fields=contentProof");
}

TEST(RegularCommitFileVersion, ReadbackFailureTellsMetadataActivityFromChange)
{
    auto earlier = sampleVersion();
    auto flagsMoved = earlier;
    flagsMoved.flags = 0x8000;
    flagsMoved.changeSeconds += 5;
    auto grown = earlier;
    grown.size += 1;
    EXPECT_THROW(std::rethrow_exception(flagsMoved.readbackFailure(earlier, DurableFileReadbackError::Phase::pathReadback)),
        DurableFileReadbackError);
    EXPECT_THROW(std::rethrow_exception(grown.readbackFailure(earlier, DurableFileReadbackError::Phase::pathReadback)), ExportError);
    auto noBirth = flagsMoved;
    noBirth.birthSeconds.reset();
    EXPECT_THROW(std::rethrow_exception(noBirth.readbackFailure(earlier, DurableFileReadbackError::Phase::openRead)), ExportError);
}

TEST(RegularCommitFileVersion, JsonRoundTripsAndLeavesAbsentFieldsOut)
{
    test::TemporaryDirectory folder;
    auto captured = Version::capture(openFile(folder.write("file", "content")).get());
    EXPECT_EQ(Version::decode(parseJson(Version::encode(captured).dump())), captured);

    auto bare = sampleVersion();
    bare.flags.reset();
    bare.birthSeconds.reset();
    bare.birthNanoseconds.reset();
    bare.metadataVersion.reset();
    bare.contentProof.reset();
    auto json = Version::encode(bare);
    for (const char* key : { "flags", "birthSeconds", "birthNanoseconds", "metadataVersion", "contentProof" })
        EXPECT_FALSE(json.contains(key)) << key;
    EXPECT_EQ(Version::decode(json), bare);
    json.erase("changeNanoseconds");
    EXPECT_THROW(Version::decode(json), CodingError);

    auto fingerprint = Version::ContentFingerprint::encode(Version::ContentFingerprint(sampleVersion()));
    EXPECT_FALSE(fingerprint.contains("changeSeconds"));
    EXPECT_FALSE(fingerprint.contains("flags"));
    EXPECT_EQ(fingerprint["birthSeconds"], 100);
}

TEST(RegularCommitFileVersion, OnlySettledFilesAreServedFromTheCache)
{
    test::TemporaryDirectory folder;
    auto file = folder.write("file", "aaaa");
    auto first = Version::capture(file, true);
    // Same size, written within the same clock tick as far as the file's times can tell.
    test::writeFile(file, "bbbb");
    auto second = Version::capture(file, true);
    ASSERT_TRUE(first && second);
    EXPECT_NE(*first->contentProof, *second->contentProof);

    // Seen from ten seconds later, the file's change time is settled: its digest is kept and reused.
    test::FaultInjectingFileSystem later;
    later.shiftClock(10);
    auto stored = Version::capture(file, true, later);
    auto readsAfterStore = later.calls(FileCall::read);
    auto reused = Version::capture(file, true, later);
    EXPECT_EQ(later.calls(FileCall::read), readsAfterStore);
    EXPECT_EQ(stored->contentProof, reused->contentProof);
    EXPECT_EQ(second->contentProof, reused->contentProof);
}

TEST(RegularCommitFileVersion, ADatalessFileIsNeverRead)
{
    test::TemporaryDirectory folder;
    auto file = folder.write("file", "remote");
    test::FaultInjectingFileSystem fileSystem;
    fileSystem.addFlags(FileFlags::dataless);
    auto version = Version::capture(file, true, fileSystem);
    EXPECT_EQ(version->contentProof, DurableFileContentProof::datalessUnread());
    EXPECT_EQ(fileSystem.calls(FileCall::read), 0);
}

TEST(RegularCommitFileVersion, ACaptureChangesNothingAboutTheFile)
{
    test::TemporaryDirectory folder;
    auto file = folder.write("file", "content");
    ::setxattr(file.c_str(), "user.kestrovane.note", "x", 1, 0);
    struct stat before {};
    ASSERT_EQ(::lstat(file.c_str(), &before), 0);
    Version::capture(file, true);
    struct stat after {};
    ASSERT_EQ(::lstat(file.c_str(), &after), 0);
    EXPECT_EQ(before.st_mtim.tv_nsec, after.st_mtim.tv_nsec);
    EXPECT_EQ(before.st_ctim.tv_nsec, after.st_ctim.tv_nsec);
    EXPECT_EQ(before.st_ctim.tv_sec, after.st_ctim.tv_sec);
    EXPECT_EQ(test::readFile(file), "content");
}

}
