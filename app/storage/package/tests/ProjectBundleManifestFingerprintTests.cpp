#include "app/storage/package/ProjectBundleSecureFileAccess.h"

#include "app/storage/tests/CallHookFileSystem.h"
#include "app/storage/tests/ProjectBundleTestSupport.h"
#include "app/storage/tests/ProjectPackageFixture.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace projectBundleManifestFingerprintTests {

using namespace kestrovane;
using namespace kestrovane::test;
namespace Secure = ProjectBundleSecureFileAccess;

namespace {

const std::vector<std::string> managed { "media", "backgrounds" };

StoredBytes fingerprint(const ProjectPackageFixture& package, FileSystem& fileSystem = FileSystem::real())
{
    return Secure::manifestFingerprint(package.bundleURL(), "project.json", managed, false, false, fileSystem);
}

void validate(const ProjectPackageFixture& package, bool requireManagedDirectories, FileSystem& fileSystem = FileSystem::real())
{
    Secure::validateManagedLayout(package.bundleURL(), "project.json", managed, requireManagedDirectories, false, fileSystem);
}

std::optional<std::string> unsupportedEntryName(const std::function<void()>& body)
{
    try {
        body();
    } catch (const ProjectBundleError& error) {
        if (error.kind() == ProjectBundleError::Kind::unsupportedTopLevelEntry)
            return error.name();
        ADD_FAILURE() << "another package error: " << error.what();
    }
    return std::nullopt;
}

}

TEST(ProjectBundleManifestFingerprint, AppendsLinesEndedByOneLineFeed)
{
    std::string manifest = "x";
    Secure::appendManifestLine("dir:media:missing", manifest);
    Secure::appendManifestLine("", manifest);
    EXPECT_EQ(manifest, "xdir:media:missing\n\n");
}

TEST(ProjectBundleManifestFingerprint, AnUntouchedPackageDigestsTheSameEveryTime)
{
    ProjectPackageFixture package;
    package.write("project.json", "{}");
    package.write("media/b.mov", "b");
    package.write("media/a.mov", "a");
    auto first = fingerprint(package);
    EXPECT_EQ(first.size(), 32u);
    EXPECT_EQ(fingerprint(package), first);
}

TEST(ProjectBundleManifestFingerprint, CreatingAMissingManagedDirectoryChangesTheDigest)
{
    ProjectPackageFixture package;
    std::filesystem::remove(package.bundle() / "media");
    std::filesystem::remove(package.bundle() / "backgrounds");
    package.write("project.json", "{}");
    auto missing = fingerprint(package);
    std::filesystem::create_directory(package.bundle() / "media");
    EXPECT_NE(fingerprint(package), missing);
}

TEST(ProjectBundleManifestFingerprint, AssetTimesCountAndReadsDoNot)
{
    ProjectPackageFixture package;
    package.write("project.json", "{}");
    auto asset = package.write("media/clip.mov", "movie");
    touch(asset, 1'000'000);
    auto before = fingerprint(package);
    EXPECT_EQ(readFile(asset), "movie");
    EXPECT_EQ(fingerprint(package), before);
    touch(asset, 1'000'001);
    EXPECT_NE(fingerprint(package), before);
}

TEST(ProjectBundleManifestFingerprint, EveryByteOfTheDocumentCounts)
{
    ProjectPackageFixture package;
    package.write("project.json", "{\"a\":1}");
    auto path = package.bundle() / "project.json";
    touch(path, 1'000'000);
    auto before = fingerprint(package);
    package.write("project.json", "{\"a\":2}");
    touch(path, 1'000'000); // same size and time: only the content differs
    EXPECT_NE(fingerprint(package), before);
}

TEST(ProjectBundleManifestFingerprint, TopLevelFoldersAndLinksAreNamedButTheLayoutCheckIgnoresThem)
{
    struct Case {
        const char* name;
        std::function<void(const std::filesystem::path&)> make;
    };
    std::vector<Case> cases {
        { "folder", [](const auto& bundle) { std::filesystem::create_directory(bundle / "Extras"); } },
        { "link", [](const auto& bundle) { std::filesystem::create_symlink("project.json", bundle / "Extras"); } },
        { "pipe", [](const auto& bundle) { ASSERT_EQ(::mkfifo((bundle / "Extras").c_str(), 0600), 0); } },
    };
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        ProjectPackageFixture package;
        package.write("project.json", "{}");
        testCase.make(package.bundle());
        EXPECT_EQ(unsupportedEntryName([&] { fingerprint(package); }), "Extras");
        EXPECT_NO_THROW(validate(package, true));
    }
}

TEST(ProjectBundleManifestFingerprint, TheDocumentMustBeARegularFileOfAtMost256MiB)
{
    ProjectPackageFixture package;
    std::filesystem::create_symlink("elsewhere.json", package.bundle() / "project.json");
    EXPECT_EQ(posixErrorNumber([&] { fingerprint(package); }), ELOOP);
    EXPECT_EQ(posixErrorNumber([&] { validate(package, false); }), ELOOP);

    std::filesystem::remove(package.bundle() / "project.json");
    package.write("project.json", "");
    std::filesystem::resize_file(package.bundle() / "project.json", 268'435'457); // sparse: nothing is read
    EXPECT_EQ(fileErrorCode([&] { fingerprint(package); }), FileError::Code::fileReadTooLarge);
}

TEST(ProjectBundleManifestFingerprint, ManagedNamesMustBeDirectoriesOfRegularFiles)
{
    struct Case {
        const char* name;
        std::function<void(ProjectPackageFixture&)> make;
    };
    std::vector<Case> cases {
        { "media is a file",
            [](ProjectPackageFixture& p) {
                std::filesystem::remove(p.bundle() / "media");
                p.write("media", "x");
            } },
        { "folder inside media", [](ProjectPackageFixture& p) { std::filesystem::create_directory(p.bundle() / "media/sub"); } },
        { "pipe inside backgrounds",
            [](ProjectPackageFixture& p) { ASSERT_EQ(::mkfifo((p.bundle() / "backgrounds/p").c_str(), 0600), 0); } },
    };
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        ProjectPackageFixture package;
        package.write("project.json", "{}");
        testCase.make(package);
        EXPECT_TRUE(refusesAsInvalidDestination([&] { fingerprint(package); }));
        EXPECT_TRUE(refusesAsInvalidDestination([&] { validate(package, false); }));
    }
}

TEST(ProjectBundleManifestFingerprint, MissingManagedDirectoriesFailOnlyWhenRequired)
{
    ProjectPackageFixture package;
    package.write("project.json", "{}");
    std::filesystem::remove(package.bundle() / "backgrounds");
    EXPECT_NO_THROW(validate(package, false));
    EXPECT_TRUE(refusesAsInvalidDestination([&] { validate(package, true); }));
}

TEST(ProjectBundleManifestFingerprint, AFileWrittenIntoMediaWhileItIsListedIsRefused)
{
    ProjectPackageFixture package;
    package.write("project.json", "{}");
    package.write("media/clip.mov", "movie");
    CallHookFileSystem fileSystem;
    bool hookRan = false;
    auto writeDuringListing = [&] {
        fileSystem.once(FileCall::open, "media", [&] {
            fileSystem.once(FileCall::readDirectory, "", [&] {
                hookRan = true;
                writeFile(package.bundle() / "media/late.mov", "late");
            });
        });
    };

    writeDuringListing();
    bool projectOpened = false;
    // The document opened, before its name is checked again.
    fileSystem.once(FileCall::open, "project.json", [&] {
        fileSystem.once(FileCall::status, "project.json", [&] {
            EXPECT_FALSE(hookRan) << "the document is opened before the listing";
            projectOpened = true;
        });
    });
    EXPECT_TRUE(refusesAsInvalidDestination([&] { fingerprint(package, fileSystem); }));
    EXPECT_TRUE(projectOpened);
    EXPECT_TRUE(hookRan);

    std::filesystem::remove(package.bundle() / "media/late.mov");
    hookRan = false;
    writeDuringListing();
    EXPECT_TRUE(refusesAsInvalidDestination([&] { validate(package, false, fileSystem); }));
    EXPECT_TRUE(hookRan);
}

TEST(ProjectBundleManifestFingerprint, ADocumentReplacedAfterItWasOpenedIsRefused)
{
    ProjectPackageFixture package;
    package.write("project.json", "{}");
    CallHookFileSystem fileSystem;
    bool replaced = false;
    // The document opened, before its name is checked again.
    fileSystem.once(FileCall::open, "project.json", [&] {
        fileSystem.once(FileCall::status, "project.json", [&] {
            std::filesystem::remove(package.bundle() / "project.json");
            package.write("project.json", "{}");
            replaced = true;
        });
    });
    EXPECT_TRUE(refusesAsInvalidDestination([&] { fingerprint(package, fileSystem); }));
    EXPECT_TRUE(replaced);
}

}
