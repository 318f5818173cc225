#include "app/model/project/ProjectBundleSourceProvenance.h"

#include "platform/fs/FileStatus.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

namespace projectBundleSourceProvenanceTests {

using namespace kestrovane;

namespace {

ProjectBundleDescriptorSnapshot fileSnapshot(std::uint64_t inode)
{
    ProjectBundleDescriptorSnapshot snapshot;
    snapshot.device = 0x1234567890ull;
    snapshot.inode = inode;
    snapshot.mode = S_IFREG | 0600;
    snapshot.linkCount = 1;
    return snapshot;
}

ProjectBundleSourceProvenance provenanceWith(const std::vector<std::pair<std::string, std::string>>& assets)
{
    ProjectBundleSourceProvenance provenance;
    provenance.bundleURL = Url::fileUrl("/home/ann/Demo.kestrovane");
    std::uint64_t inode = 10;
    for (const auto& [directory, file] : assets) {
        provenance.assetsByCanonicalPath[ProjectBundleSourceProvenance::canonicalAssetPath(provenance.bundleURL, directory, file)]
            = { directory, file, fileSnapshot(inode++), std::nullopt };
    }
    return provenance;
}

}

TEST(ProjectBundleDescriptorSnapshot, RootsMatchDespiteChangeTimeAndBookkeepingFlagsOnly)
{
    ProjectBundleDescriptorSnapshot root = fileSnapshot(2);
    root.mode = S_IFDIR | root.permissions();
    root.flags = FileFlags::noDump;
    struct Case {
        const char* name;
        void (*change)(ProjectBundleDescriptorSnapshot&);
        bool matches;
    };
    const Case cases[] = {
        { "change time", [](auto& s) { s.change.seconds += 5; s.change.nanoseconds = 7; }, true },
        { "tracked flag", [](auto& s) { s.flags |= FileFlags::tracked; }, true },
        { "hidden flag", [](auto& s) { s.flags |= FileFlags::hidden; }, true },
        { "immutable flag", [](auto& s) { s.flags |= FileFlags::immutable; }, false },
        { "permissions", [](auto& s) { s.mode = s.fileType() | 0755; }, false },
        { "link count", [](auto& s) { s.linkCount = 3; }, false },
        { "birth time", [](auto& s) { s.birth.nanoseconds = 1; }, false },
        { "modification time", [](auto& s) { s.modification.seconds = 1; }, false },
        { "group", [](auto& s) { s.group = 44; }, false },
        { "generation", [](auto& s) { s.generation = 9; }, false },
    };
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        auto other = root;
        testCase.change(other);
        EXPECT_EQ(root.sameExceptSystemBookkeeping(other), testCase.matches);
        EXPECT_EQ(other.sameExceptSystemBookkeeping(root), testCase.matches);
        EXPECT_NE(root, other);
    }
}

TEST(ProjectBundleDescriptorSnapshot, TakesEveryFieldOfTheStatusRecord)
{
    FileStatus status;
    status.device = 0xFFFF'0000'1234'5678ull;
    status.inode = 77;
    status.generation = 99;
    status.mode = S_IFREG | 04755;
    status.owner = 1000;
    status.group = 100;
    status.linkCount = 2;
    status.size = 12;
    status.modification = { 1, 2 };
    status.change = { 3, 4 };
    status.birth = { 5, 6 };
    status.flags = FileFlags::immutable;
    auto snapshot = ProjectBundleDescriptorSnapshot::from(status);
    EXPECT_EQ(snapshot.device, 0xFFFF'0000'1234'5678ull);
    EXPECT_EQ(snapshot.fileType(), static_cast<std::uint32_t>(S_IFREG));
    EXPECT_EQ(snapshot.permissions(), 04755u);
    EXPECT_EQ(snapshot.birth.seconds, 5);
    EXPECT_EQ(snapshot.birth.nanoseconds, 6);
    EXPECT_EQ(snapshot.change.nanoseconds, 4);
    EXPECT_EQ(snapshot.flags, FileFlags::immutable);
    EXPECT_TRUE(snapshot.isRegularFile());
}

TEST(ProjectBundleSourceProvenance, FindsAssetsByTheirStandardizedPath)
{
    auto provenance = provenanceWith({ { "media", "clip.mov" }, { "backgrounds", "sky one.png" } });
    struct Case {
        const char* name;
        Url url;
        std::optional<std::string> found;
    };
    const std::vector<Case> cases {
        { "plain", Url::fileUrl("/home/ann/Demo.kestrovane/media/clip.mov"), "clip.mov" },
        { "dot segment", *Url::fromString("file:///home/ann/Demo.kestrovane/media/./clip.mov"), "clip.mov" },
        { "doubled slash and parent", *Url::fromString("file:///home/ann//x/../Demo.kestrovane/media/clip.mov"), "clip.mov" },
        { "percent-encoded space", *Url::fromString("file:///home/ann/Demo.kestrovane/backgrounds/sky%20one.png"), "sky one.png" },
        { "not recorded", Url::fileUrl("/home/ann/Demo.kestrovane/media/other.mov"), std::nullopt },
        { "other letter case", Url::fileUrl("/home/ann/demo.kestrovane/media/clip.mov"), std::nullopt },
    };
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        auto asset = provenance.asset(testCase.url);
        ASSERT_EQ(asset.has_value(), testCase.found.has_value());
        if (asset) {
            EXPECT_EQ(asset->fileName, *testCase.found);
        }
    }
}

TEST(ProjectBundleSourceProvenance, ListsBackgroundsBeforeMediaAndNamesInTextOrder)
{
    auto provenance = provenanceWith({ { "media", "b.mov" }, { "media", "a.mov" }, { "backgrounds", "z.png" },
        { "backgrounds", "Z.png" }, { "media", "\xC3\xA9.mov" } });
    std::vector<std::string> order;
    for (const auto& asset : provenance.allAssets())
        order.push_back(asset.directoryName + "/" + asset.fileName);
    EXPECT_EQ(order, (std::vector<std::string> { "backgrounds/Z.png", "backgrounds/z.png", "media/a.mov", "media/b.mov",
                         "media/\xC3\xA9.mov" }));
}

TEST(ProjectBundleSourceProvenance, EqualityCoversTheDataGeneration)
{
    auto provenance = provenanceWith({ { "media", "clip.mov" } });
    auto other = provenance;
    EXPECT_EQ(provenance, other);
    other.assetsByCanonicalPath.begin()->second.dataGeneration = 4;
    EXPECT_NE(provenance, other);
    auto rooted = provenance;
    rooted.rootSnapshot.inode = 5;
    EXPECT_NE(provenance, rooted);
}

TEST(ProjectBundleDescriptorSnapshot, AHeldLeaseVersionSurvivesOnlyTheRemovalOfItsName)
{
    auto held = fileSnapshot(7);
    held.change.seconds = 100;
    struct Case {
        const char* name;
        void (*change)(ProjectBundleDescriptorSnapshot&);
        bool matches;
    };
    const Case cases[] = {
        { "unchanged", [](auto&) {}, true },
        { "name removed: fewer links and a new change time", [](auto& s) { s.linkCount = 0; s.change.seconds = 200; }, true },
        { "change time alone", [](auto& s) { s.change.nanoseconds = 5; }, false },
        { "second hard link", [](auto& s) { s.linkCount = 2; s.change.seconds = 200; }, false },
        { "same-size rewrite", [](auto& s) { s.modification.seconds = 9; }, false },
        { "size", [](auto& s) { s.size = 1; }, false },
        { "permissions", [](auto& s) { s.mode = s.fileType() | 0644; }, false },
        { "flags", [](auto& s) { s.flags = FileFlags::immutable; }, false },
    };
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        auto current = held;
        testCase.change(current);
        EXPECT_EQ(held.sameHeldVersion(current), testCase.matches);
    }
}

}
