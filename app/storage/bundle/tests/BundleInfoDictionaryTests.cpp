#include "app/storage/bundle/BundleInfoDictionary.h"
#include "platform/paths/Paths.h"
#include "tests/support/TemporaryDirectory.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace bundleInfoDictionaryTests {

using namespace kestrovane;

TEST(BundleInfoDictionary, OnlyStringMembersOfAJsonObjectAreRead)
{
    struct Case {
        const char* name;
        std::optional<std::string> contents;
        std::optional<std::string> channel;
        std::optional<std::string> displayName;
    };
    const std::vector<Case> cases = {
        { "strings", R"({"KestrovaneDistributionChannel": "beta", "CFBundleDisplayName": "Kv"})", "beta", "Kv" },
        { "a number and null beside a string", R"({"KestrovaneDistributionChannel": 3, "CFBundleDisplayName": null, "CFBundleName": "x"})", std::nullopt, std::nullopt },
        { "an array at the top", R"(["KestrovaneDistributionChannel", "beta"])", std::nullopt, std::nullopt },
        { "malformed text", R"({"KestrovaneDistributionChannel": "beta")", std::nullopt, std::nullopt },
        { "an empty file", "", std::nullopt, std::nullopt },
        { "no file", std::nullopt, std::nullopt, std::nullopt },
    };
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        test::TemporaryDirectory tree;
        auto file = BundleInfoDictionary::file(tree.path());
        if (testCase.contents)
            tree.write(std::filesystem::relative(file, tree.path()), *testCase.contents);
        auto dictionary = BundleInfoDictionary::read(file);
        EXPECT_EQ(dictionary.string(BundleInfoDictionary::distributionChannelKey), testCase.channel);
        EXPECT_EQ(dictionary.string(BundleInfoDictionary::displayNameKey), testCase.displayName);
    }
}

TEST(BundleInfoDictionary, TheFileLiesInTheTreesResources)
{
    EXPECT_EQ(BundleInfoDictionary::file("/opt/kv"), std::filesystem::path("/opt/kv/share/kestrovane/bundle-info.json"));
}

TEST(BundleInfoDictionary, TheBuildTreeCarriesTheDictionaryTheBuildWrote)
{
    // Test programs run from the build tree, whose resources mirror the install tree's.
    const auto& dictionary = BundleInfoDictionary::main();
    EXPECT_EQ(dictionary.string(BundleInfoDictionary::nameKey), "Kestrovane");
    EXPECT_EQ(dictionary.string(BundleInfoDictionary::identifierKey), "com.velunor.Kestrovane");
    EXPECT_EQ(dictionary.string(BundleInfoDictionary::shortVersionStringKey), "0.1.0");
    EXPECT_TRUE(dictionary.string(BundleInfoDictionary::versionKey).has_value());
    // A default build names no update feed, so it has no updater.
    EXPECT_FALSE(dictionary.string(BundleInfoDictionary::updateFeedURLKey).has_value());
    EXPECT_TRUE(dictionary.string(BundleInfoDictionary::distributionChannelKey).has_value());
}

}
