#include "app/storage/durable/ProjectBundleDurableVersionCapture.h"

#include "app/storage/durable/ProjectBundleContentSignaturePolicy.h"
#include "app/storage/tests/CallHookFileSystem.h"
#include "app/storage/tests/ProjectBundleTestSupport.h"
#include "platform/fs/FileSystem.h"
#include "platform/fs/PosixError.h"
#include "tests/support/FaultInjectingFileSystem.h"
#include "tests/support/TemporaryDirectory.h"

#include <fcntl.h>
#include <fstream>
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

namespace projectBundleDurableVersionCaptureTests {

using namespace kestrovane;
using namespace kestrovane::test;
namespace Capture = ProjectBundleDurableVersionCapture;
namespace Policy = ProjectBundleContentSignaturePolicy;

namespace {

constexpr std::int64_t MiB = 1'048'576;

std::filesystem::path makePackage(const TemporaryDirectory& folder)
{
    folder.write("Movie.kestrovane/project.json", R"({"formatVersion":6})");
    folder.write("Movie.kestrovane/media/recording.mp4", "frames");
    std::filesystem::create_directory(folder / "Movie.kestrovane" / "backgrounds");
    return folder / "Movie.kestrovane";
}

// A file of that size that holds zeros without taking disk space.
void makeSparseFile(const std::filesystem::path& path, std::int64_t size)
{
    std::filesystem::create_directories(path.parent_path());
    writeFile(path, "");
    std::filesystem::resize_file(path, static_cast<std::uintmax_t>(size));
}

// Changes one byte in place, keeping the size and the modification time.
void changeByte(const std::filesystem::path& path, std::int64_t offset)
{
    struct stat before {};
    ASSERT_EQ(::stat(path.c_str(), &before), 0);
    int fd = ::open(path.c_str(), O_WRONLY | O_CLOEXEC);
    ASSERT_GE(fd, 0);
    char byte = 'x';
    ASSERT_EQ(::pwrite(fd, &byte, 1, offset), 1);
    timespec times[2] = { before.st_atim, before.st_mtim };
    ASSERT_EQ(::futimens(fd, times), 0);
    ::close(fd);
}

StoredBytes contentDigest(const std::filesystem::path& path, bool requiresCompleteDigest, std::int64_t& bytesRead)
{
    auto& fileSystem = FileSystem::real();
    auto file = fileSystem.openAt(AT_FDCWD, path.native(), O_RDONLY | O_CLOEXEC);
    return Capture::digestStableContents(file.get(), fileSystem.status(file.get()), requiresCompleteDigest, bytesRead, fileSystem);
}

std::int64_t totalLength(const std::vector<Policy::Range>& ranges)
{
    std::int64_t total = 0;
    for (const auto& range : ranges)
        total += range.length();
    return total;
}

}

TEST(ProjectBundleDurableVersionCapture, AnUnchangedPackageHasOneVersion)
{
    TemporaryDirectory folder;
    auto package = makePackage(folder);
    auto version = Capture::capture(package);
    EXPECT_EQ(version.schemaVersion, 3);
    EXPECT_EQ(version.entryCount, 5u);
    EXPECT_EQ(version.manifestDigest.size(), 32u);
    EXPECT_EQ(version.rootIdentity, DurableTemporaryIdentity::capture(package));
    EXPECT_EQ(Capture::capture(package), version);
}

TEST(ProjectBundleDurableVersionCapture, APackageThatIsOnlyItsDirectoryCountsOneEntry)
{
    TemporaryDirectory folder;
    std::filesystem::create_directory(folder / "Empty.kestrovane");
    EXPECT_EQ(Capture::capture(folder / "Empty.kestrovane").entryCount, 1u);
}

TEST(ProjectBundleDurableVersionCapture, ContentNamesAndEntriesTakePart)
{
    struct Case {
        const char* name;
        std::function<void(const std::filesystem::path&)> change;
    };
    const std::vector<Case> cases {
        { "same-size content", [](const auto& package) { changeByte(package / "media" / "recording.mp4", 0); } },
        { "renamed entry", [](const auto& package) { std::filesystem::rename(package / "backgrounds", package / "backdrops"); } },
        { "added entry", [](const auto& package) { writeFile(package / "screenshot.png", ""); } },
        { "permissions", [](const auto& package) { ::chmod((package / "media" / "recording.mp4").c_str(), 0600); } },
        { "modification time",
            [](const auto& package) {
                timespec times[2] = { { 1, 0 }, { 1'000'000, 5 } };
                ::utimensat(AT_FDCWD, (package / "project.json").c_str(), times, 0);
            } },
    };
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        TemporaryDirectory folder;
        auto package = makePackage(folder);
        auto before = Capture::capture(package);
        testCase.change(package);
        EXPECT_NE(Capture::capture(package).manifestDigest, before.manifestDigest);
    }
}

TEST(ProjectBundleDurableVersionCapture, MovingThePackageKeepsItsVersion)
{
    TemporaryDirectory folder;
    auto package = makePackage(folder);
    auto before = Capture::capture(package);
    std::filesystem::create_directory(folder / "aside");
    std::filesystem::rename(package, folder / "aside" / "Claimed");
    EXPECT_EQ(Capture::capture(folder / "aside" / "Claimed"), before);
}

// The second package holds the first one's media as a link, as a save in place does, and its own
// document; `change`, when set, runs once the first walk has read the media.
struct LinkedPackages {
    TemporaryDirectory folder;
    std::filesystem::path first = makePackage(folder);
    std::filesystem::path second = folder / "Saved.kestrovane";

    LinkedPackages()
    {
        folder.write("Saved.kestrovane/project.json", R"({"formatVersion":7})");
        std::filesystem::create_directories(second / "media");
        std::filesystem::create_directory(second / "backgrounds");
        std::filesystem::create_hard_link(first / "media" / "recording.mp4", second / "media" / "recording.mp4");
    }
};

TEST(ProjectBundleDurableVersionCapture, CapturedTogetherALinkedFileIsReadOnceUnlessItChangedBetween)
{
    struct Case {
        const char* name;
        std::function<void(const std::filesystem::path& media)> change; // after the first walk read the media
        std::uint64_t reads;
    };
    const std::vector<Case> cases {
        { "unchanged", nullptr, 3 },
        { "appended to", [](const auto& media) { std::ofstream(media, std::ios::app) << " more"; }, 4 },
        { "made private", [](const auto& media) { ::chmod(media.c_str(), 0600); }, 4 },
        { "rewritten at the same size",
            [](const auto& media) {
                changeByte(media, 0);
                timespec times[2] = { { 1, 0 }, { 1'000'000, 5 } };
                ::utimensat(AT_FDCWD, media.c_str(), times, 0);
            },
            4 },
    };
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        LinkedPackages packages;
        auto media = packages.first / "media" / "recording.mp4";
        auto firstBefore = Capture::capture(packages.first);
        CallHookFileSystem fileSystem;
        // The first walk visits "backgrounds", "media", then "project.json": by then the media is read.
        if (testCase.change)
            fileSystem.once(FileCall::status, "project.json", [&] { testCase.change(media); });
        auto [first, second] = Capture::captureTogether(packages.first, packages.second, fileSystem);
        EXPECT_EQ(first, firstBefore);
        EXPECT_EQ(second, Capture::capture(packages.second));
        EXPECT_EQ(fileSystem.calls(FileCall::read), testCase.reads); // each document, and the media once or twice
    }
}

TEST(ProjectBundleDurableVersionCapture, LinksPipesAndSocketsAnywhereFailTheCapture)
{
    struct Case {
        const char* name;
        std::function<void(const std::filesystem::path&)> make;
    };
    std::vector<Case> cases {
        { "link in media", [](const auto& p) { std::filesystem::create_symlink("/etc/passwd", p / "media" / "linked"); } },
        { "link at the top", [](const auto& p) { std::filesystem::create_directory_symlink("/tmp", p / "tmp"); } },
        { "pipe", [](const auto& p) { ASSERT_EQ(::mkfifo((p / "backgrounds" / "pipe").c_str(), 0600), 0); } },
        { "socket",
            [](const auto& p) {
                int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
                sockaddr_un address {};
                address.sun_family = AF_UNIX;
                auto path = (p / "media" / "s").native();
                ASSERT_LT(path.size(), sizeof(address.sun_path));
                std::copy(path.begin(), path.end(), address.sun_path);
                EXPECT_EQ(::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof(address)), 0);
                ::close(fd);
            } },
    };
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        TemporaryDirectory folder;
        auto package = makePackage(folder);
        testCase.make(package);
        EXPECT_TRUE(refusesAsInvalidDestination([&] { Capture::capture(package); }));
    }

    TemporaryDirectory folder;
    auto package = makePackage(folder);
    std::filesystem::create_directory_symlink(package, folder / "link-to-package");
    EXPECT_THROW(Capture::capture(folder / "link-to-package"), PosixError);
    EXPECT_EQ(posixErrorNumber([&] { Capture::capture(folder / "missing.kestrovane"); }), ENOENT);
}

TEST(ProjectBundleContentSignaturePolicy, RangesCoverSmallFilesWholeAndLargeOnesInFiveWindows)
{
    struct Case {
        const char* name;
        std::int64_t size;
        bool complete;
        std::vector<Policy::Range> expected;
    };
    constexpr std::int64_t window = 524'288;
    constexpr std::int64_t nine = 9 * MiB;
    std::vector<Case> cases {
        { "empty", 0, false, {} },
        { "negative", -5, true, {} },
        { "one byte", 1, false, { { 0, 1 } } },
        { "8 MiB", 8 * MiB, false, { { 0, 8 * MiB } } },
        { "9 MiB complete", nine, true, { { 0, nine } } },
        { "9 MiB",
            nine,
            false,
            { { 0, window }, { nine / 4 - window / 2, nine / 4 + window / 2 }, { nine / 2 - window / 2, nine / 2 + window / 2 },
                { 3 * nine / 4 - window / 2, 3 * nine / 4 + window / 2 }, { nine - window, nine } } },
    };
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        EXPECT_EQ(Policy::ranges(testCase.size, testCase.complete), testCase.expected);
    }
    // Three quarters of the largest size is computed without overflow and the windows stay inside it.
    auto largest = Policy::ranges(std::numeric_limits<std::int64_t>::max(), false);
    ASSERT_EQ(largest.size(), 5u);
    EXPECT_EQ(largest.back().end, std::numeric_limits<std::int64_t>::max());
    for (std::size_t index = 1; index < largest.size(); ++index)
        EXPECT_LT(largest[index - 1].end, largest[index].start);
    EXPECT_EQ(totalLength(Policy::ranges(8 * MiB + 1, false)), 5 * window);
}

TEST(ProjectBundleContentSignaturePolicy, TheBudgetIsSixtyFourMiBPerCapture)
{
    EXPECT_TRUE(Policy::permitsConsuming(8'388'608, 58'720'256, false));
    EXPECT_FALSE(Policy::permitsConsuming(8'388'608, 58'720'257, false));
    EXPECT_FALSE(Policy::permitsConsuming(1, -1, false));
    EXPECT_TRUE(Policy::permitsConsuming(0, 64 * MiB, false));
    EXPECT_FALSE(Policy::permitsConsuming(65 * MiB, 0, true));
    EXPECT_TRUE(Policy::permitsConsuming(65 * MiB, 0, false));
}

TEST(ProjectBundleDurableVersionCapture, LargeFilesAreDigestedInFiveWindowsAndSmallOnesWhole)
{
    TemporaryDirectory folder;
    auto large = folder / "large.mov";
    makeSparseFile(large, 9 * MiB);
    auto small = folder / "whole.mov";
    makeSparseFile(small, 8 * MiB);

    std::int64_t bytesRead = 0;
    auto before = contentDigest(large, false, bytesRead);
    EXPECT_EQ(bytesRead, 5 * 524'288);
    // A changed byte moves the change time, which is part of the entry's record but not of its content.
    changeByte(large, 1 * MiB); // between the first two windows
    EXPECT_EQ(contentDigest(large, false, bytesRead), before);
    changeByte(large, 9 * MiB / 2); // inside the middle window
    EXPECT_NE(contentDigest(large, false, bytesRead), before);

    bytesRead = 0;
    auto whole = contentDigest(small, false, bytesRead);
    EXPECT_EQ(bytesRead, 8 * MiB);
    changeByte(small, 1 * MiB);
    EXPECT_NE(contentDigest(small, false, bytesRead), whole);

    bytesRead = 0;
    auto complete = contentDigest(large, true, bytesRead);
    EXPECT_EQ(bytesRead, 0);
    changeByte(large, 1 * MiB + 1);
    EXPECT_NE(contentDigest(large, true, bytesRead), complete);
}

TEST(ProjectBundleDurableVersionCapture, AFileBeyondTheBudgetIsDigestedByItsSizeAlone)
{
    TemporaryDirectory folder;
    auto file = folder / "late.png";
    makeSparseFile(file, 8 * MiB);
    std::int64_t bytesRead = 56 * MiB + 1; // one byte more than leaves room for 8 MiB
    auto before = contentDigest(file, false, bytesRead);
    EXPECT_EQ(bytesRead, 56 * MiB + 1);
    changeByte(file, 4 * MiB);
    EXPECT_EQ(contentDigest(file, false, bytesRead), before);

    bytesRead = 62 * MiB; // too little room for five windows either
    std::filesystem::resize_file(file, 9 * MiB);
    EXPECT_NE(contentDigest(file, false, bytesRead), before);
    EXPECT_EQ(bytesRead, 62 * MiB);
}

TEST(ProjectBundleDurableVersionCapture, OnlyTheRootDocumentIsAlwaysReadWhole)
{
    struct Case {
        const char* name;
        std::vector<std::pair<std::string, std::int64_t>> files;
        int reads; // of 256 KiB each
    };
    std::vector<Case> cases {
        { "root document of 9 MiB", { { "project.json", 9 * MiB } }, 36 },
        { "nested document of 9 MiB", { { "media/project.json", 9 * MiB } }, 10 },
        { "empty file", { { "media/empty.mov", 0 } }, 0 },
        // The budget's own case: eight files of 8 MiB fill it, and the document does not count.
        { "eight files and a document", { { "project.json", 1 }, { "media/a", 8 * MiB }, { "media/b", 8 * MiB }, { "media/c", 8 * MiB },
              { "media/d", 8 * MiB }, { "media/e", 8 * MiB }, { "media/f", 8 * MiB }, { "media/g", 8 * MiB }, { "media/h", 8 * MiB } },
            1 + 8 * 32 },
        { "a document of 65 MiB and a ninth file beyond the budget",
            { { "project.json", 65 * MiB }, { "media/a", 8 * MiB }, { "media/b", 8 * MiB }, { "media/c", 8 * MiB }, { "media/d", 8 * MiB },
                { "media/e", 8 * MiB }, { "media/f", 8 * MiB }, { "media/g", 8 * MiB }, { "media/h", 8 * MiB }, { "media/i", 8 * MiB } },
            260 + 8 * 32 },
    };
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        TemporaryDirectory folder;
        auto package = folder / "P.kestrovane";
        std::filesystem::create_directories(package / "media");
        for (const auto& [name, size] : testCase.files)
            makeSparseFile(package / name, size);
        FaultInjectingFileSystem fileSystem;
        auto version = Capture::capture(package, fileSystem);
        EXPECT_EQ(version.entryCount, testCase.files.size() + 2);
        EXPECT_EQ(fileSystem.calls(FileCall::read), testCase.reads);
    }
}

TEST(ProjectBundleDurableVersionCapture, AFileTruncatedWhileItIsReadFails)
{
    TemporaryDirectory folder;
    auto package = makePackage(folder);
    auto file = package / "media" / "recording.mp4";
    CallHookFileSystem fileSystem;
    // The first read is of "media/recording.mp4": "backgrounds" is empty and "project.json" comes last.
    fileSystem.once(FileCall::read, "", [&] { std::filesystem::resize_file(file, 2); });
    EXPECT_EQ(posixErrorNumber([&] { Capture::capture(package, fileSystem); }), EIO);
}

TEST(ProjectBundleDurableVersionCapture, NestingDeeperThanSixtyFourLevelsFails)
{
    TemporaryDirectory folder;
    auto package = folder / "Deep.kestrovane";
    auto path = package;
    for (int level = 1; level <= 64; ++level)
        path /= "d";
    std::filesystem::create_directories(path);
    EXPECT_EQ(Capture::capture(package).entryCount, 65u);
    std::filesystem::create_directory(path / "d");
    EXPECT_TRUE(refusesAsInvalidDestination([&] { Capture::capture(package); }));
}

TEST(ProjectBundleDurableVersionCapture, AtMostOneHundredThousandEntriesAreCaptured)
{
    TemporaryDirectory folder;
    auto package = folder / "Many.kestrovane";
    std::filesystem::create_directories(package / "a");
    std::filesystem::create_directories(package / "b");
    // Each file is made by its name in its open directory, so that no path is built and walked for it.
    const auto a = FileSystem::real().openAt(AT_FDCWD, (package / "a").native(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    const auto b = FileSystem::real().openAt(AT_FDCWD, (package / "b").native(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    auto create = [](int directory, const std::string& name) {
        int fd = ::openat(directory, name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
        ASSERT_GE(fd, 0) << name;
        ::close(fd);
    };
    // Two directories and 99,997 files besides the package directory.
    for (int index = 0; index < 99'997; ++index)
        create(index % 2 ? a.get() : b.get(), std::to_string(index));
    EXPECT_EQ(Capture::capture(package).entryCount, 100'000u);
    create(a.get(), "one-more");
    EXPECT_TRUE(refusesAsInvalidDestination([&] { Capture::capture(package); }));
}

TEST(ProjectBundleDurableVersion, StoredVersionsReadBackAndOtherSchemasNeverEqualACapture)
{
    TemporaryDirectory folder;
    auto package = makePackage(folder);
    auto version = Capture::capture(package);
    auto json = ProjectBundleDurableVersion::encode(version);
    EXPECT_EQ(ProjectBundleDurableVersion::decode(json), version);
    EXPECT_TRUE(json.at("manifestDigest").is_string());

    json["schemaVersion"] = 2;
    auto older = ProjectBundleDurableVersion::decode(json);
    EXPECT_EQ(older.schemaVersion, 2);
    EXPECT_NE(older, version);
}

TEST(ProjectBundleDurableVersion, MalformedStoredVersionsFailToDecode)
{
    nlohmann::json valid = {
        { "schemaVersion", 3 },
        { "rootIdentity", { { "device", 1 }, { "inode", 2 }, { "generation", 3 }, { "fileType", 16384 } } },
        { "entryCount", 4 },
        { "manifestDigest", "AAEC" },
    };
    EXPECT_NO_THROW(ProjectBundleDurableVersion::decode(valid));
    struct Case {
        const char* name;
        std::function<void(nlohmann::json&)> spoil;
    };
    std::vector<Case> cases {
        { "missing schema", [](auto& json) { json.erase("schemaVersion"); } },
        { "missing identity", [](auto& json) { json.erase("rootIdentity"); } },
        { "missing count", [](auto& json) { json.erase("entryCount"); } },
        { "missing digest", [](auto& json) { json.erase("manifestDigest"); } },
        { "identity without generation", [](auto& json) { json["rootIdentity"].erase("generation"); } },
        { "count as text", [](auto& json) { json["entryCount"] = "4"; } },
        { "negative count", [](auto& json) { json["entryCount"] = -1; } },
        { "digest not Base64", [](auto& json) { json["manifestDigest"] = "not base64!"; } },
        { "digest as number", [](auto& json) { json["manifestDigest"] = 7; } },
        { "not an object", [](auto& json) { json = nlohmann::json::array(); } },
    };
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        auto json = valid;
        testCase.spoil(json);
        EXPECT_THROW(ProjectBundleDurableVersion::decode(json), CodingError);
    }
}

}
