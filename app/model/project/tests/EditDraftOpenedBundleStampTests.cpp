#include "app/model/project/EditDraftOpenedBundleStamp.h"

#include <functional>
#include <gtest/gtest.h>
#include <sys/stat.h>

namespace kestrovane::editDraftOpenedBundleStampTests {
namespace {

EditDraftOpenedBundleStamp sampleStamp()
{
    EditDraftOpenedBundleStamp stamp;
    stamp.bundle = FileSnapshot::from({ .device = 2049, .inode = 10, .generation = 1, .mode = S_IFDIR | 0755, .linkCount = 3, .size = 4096,
        .modification = { 100, 1 }, .change = { 100, 2 } });
    stamp.project = FileSnapshot::from({ .device = 2049, .inode = 11, .generation = 2, .mode = S_IFREG | 0600, .linkCount = 1, .size = 2,
        .modification = { 200, 3 }, .change = { 200, 4 } });
    return stamp;
}

TEST(EditDraftOpenedBundleStamp, ComparesTheFolderObjectAndTheProjectFileVersion)
{
    struct Case {
        const char* name;
        std::function<void(EditDraftOpenedBundleStamp&)> change;
        bool equal;
    };
    const std::vector<Case> cases {
        { "same", [](auto&) {}, true },
        { "folder on another device", [](auto& s) { s.bundle.device += 1; }, false },
        { "another folder", [](auto& s) { s.bundle.inode += 1; }, false },
        { "folder content changed", [](auto& s) { s.bundle.modification.seconds += 1; s.bundle.linkCount += 1; }, true },
        { "project file on another device", [](auto& s) { s.project.device += 1; }, false },
        { "another project file", [](auto& s) { s.project.inode += 1; }, false },
        { "project file resized", [](auto& s) { s.project.size += 1; }, false },
        { "project file written", [](auto& s) { s.project.modification.nanoseconds += 1; }, false },
        { "project file metadata changed", [](auto& s) { s.project.change.seconds += 1; s.project.mode = S_IFREG | 0644; }, true },
    };
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        auto stamp = sampleStamp();
        auto other = stamp;
        testCase.change(other);
        EXPECT_EQ(stamp == other, testCase.equal);
        EXPECT_EQ(other == stamp, testCase.equal);
    }
}

}
}
