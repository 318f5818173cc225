#include "app/storage/package/ProjectBundleSecureFileAccess.h"

#include "app/storage/tests/ProjectBundleTestSupport.h"
#include "app/storage/tests/ProjectPackageFixture.h"
#include "tests/support/FileModes.h"

#include <sys/stat.h>

namespace projectBundlePreservedItemsTests {

using namespace kestrovane;
using namespace kestrovane::test;
using Kind = ProjectBundleError::Kind;

namespace {

const std::set<std::string> managedNames { "project.json", "media", "backgrounds" };

// An old package and the new package folder its top-level files are carried into.
struct PreserveFixture {
    ProjectPackageFixture old;
    std::filesystem::path target = old.folder() / "new.kestrovane";

    PreserveFixture()
    {
        old.write("project.json", "{}");
        std::filesystem::create_directory(target);
    }

    ProjectBundleIO::FileIdentity identity() const
    {
        struct stat status {};
        EXPECT_EQ(::lstat(old.bundle().c_str(), &status), 0);
        return { static_cast<std::uint64_t>(status.st_dev), static_cast<std::uint64_t>(status.st_ino) };
    }

    void carry() const { carry(identity()); }
    void carry(const ProjectBundleIO::FileIdentity& expected) const
    {
        ProjectBundleSecureFileAccess::copyPreservedTopLevelItems(old.bundleURL(), Url::fileUrl(target.native()), expected, managedNames);
    }
};

using test::modeOf;

}

TEST(ProjectBundlePreservedItems, OtherTopLevelFilesAreCarriedPrivatelyByteForByte)
{
    PreserveFixture fixture;
    fixture.carry();
    EXPECT_TRUE(namesIn(fixture.target).empty());

    auto notes = fixture.old.write("notes.txt", "keep me");
    fixture.old.write(".hidden", "dot file");
    fixture.old.write("media/clip.mov", "managed, not carried");
    std::filesystem::permissions(notes, std::filesystem::perms::all);
    fixture.carry();

    EXPECT_EQ(namesIn(fixture.target), (std::vector<std::string> { ".hidden", "notes.txt" }));
    EXPECT_EQ(contentOf(fixture.target / "notes.txt"), "keep me");
    EXPECT_EQ(contentOf(fixture.target / ".hidden"), "dot file");
    EXPECT_EQ(modeOf(fixture.target / "notes.txt"), 0600u);
    EXPECT_EQ(modeOf(notes), 0777u) << "the old package is never changed";
}

TEST(ProjectBundlePreservedItems, AnythingButARegularFileIsNamedAndStopsTheCarry)
{
    struct Case {
        std::string name;
        std::function<void(const std::filesystem::path&)> make;
    };
    const std::vector<Case> cases {
        { "link", [](const std::filesystem::path& path) { std::filesystem::create_symlink("notes.txt", path); } },
        { "Extra Folder", [](const std::filesystem::path& path) { std::filesystem::create_directory(path); } },
        { "pipe", [](const std::filesystem::path& path) { ::mkfifo(path.c_str(), 0600); } },
    };
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        PreserveFixture fixture;
        fixture.old.write("0-first.txt", "sorted before");
        testCase.make(fixture.old.bundle() / testCase.name);
        try {
            fixture.carry();
            ADD_FAILURE() << "the carry succeeded";
        } catch (const ProjectBundleError& error) {
            EXPECT_EQ(error.kind(), Kind::unsupportedTopLevelEntry);
            EXPECT_EQ(error.name(), testCase.name);
        }
        EXPECT_EQ(namesIn(fixture.target), std::vector<std::string> { "0-first.txt" });
    }
}

TEST(ProjectBundlePreservedItems, CarriedFilesShareOneBudgetOf64MiB)
{
    PreserveFixture fixture;
    std::filesystem::resize_file(fixture.old.write("a-big", ""), 67'108'864);
    fixture.old.write("b-empty", "");
    fixture.old.write("c-one-byte", "x");
    EXPECT_TRUE(refusesAsInvalidDestination([&] { fixture.carry(); }));
    EXPECT_EQ(namesIn(fixture.target), (std::vector<std::string> { "a-big", "b-empty" }));
    EXPECT_EQ(std::filesystem::file_size(fixture.target / "a-big"), 67'108'864u);
}

TEST(ProjectBundlePreservedItems, APackageReplacedAtItsPathIsRefusedBeforeAnythingIsCopied)
{
    PreserveFixture fixture;
    fixture.old.write("notes.txt", "old");
    auto recorded = fixture.identity();
    std::filesystem::rename(fixture.old.bundle(), fixture.old.folder() / "moved.kestrovane");
    std::filesystem::create_directory(fixture.old.bundle());
    fixture.old.write("notes.txt", "impostor");
    EXPECT_TRUE(refusesAsInvalidDestination([&] { fixture.carry(recorded); }));
    EXPECT_TRUE(namesIn(fixture.target).empty());
}

TEST(ProjectBundlePreservedItems, ANameTakenInTheNewPackageIsASystemError)
{
    PreserveFixture fixture;
    fixture.old.write("notes.txt", "old");
    std::ofstream(fixture.target / "notes.txt") << "already here";
    EXPECT_EQ(posixErrorNumber([&] { fixture.carry(); }), EEXIST);
    EXPECT_EQ(contentOf(fixture.target / "notes.txt"), "already here");
}

}
