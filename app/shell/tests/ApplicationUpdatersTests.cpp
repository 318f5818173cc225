#include "app/shell/ApplicationUpdaters.h"
#include "app/storage/bundle/BundleInfoDictionary.h"
#include "platform/log/Log.h"

#include <gtest/gtest.h>

namespace kestrovane::applicationUpdatersTests {

// Test programs run from the build tree, whose dictionary is the default build's: it names no feed.
TEST(ApplicationUpdaters, ADefaultBuildNamesNoFeedAndMakesNoUpdater)
{
    ASSERT_FALSE(BundleInfoDictionary::main().string(BundleInfoDictionary::updateFeedURLKey));
    ASSERT_FALSE(BundleInfoDictionary::main().string("KestrovaneBetaAppcastURL"));
    std::vector<std::string> lines;
    ScopedLogCapture capture { [&](const LogRecord& record) {
        if (record.category == "Update" || record.category == "BetaUpdate")
            lines.push_back(record.message);
    } };
    EXPECT_EQ(ApplicationUpdaters::makeProduction(), nullptr);
    EXPECT_EQ(ApplicationUpdaters::makeBeta(), nullptr);
    EXPECT_EQ(lines, (std::vector<std::string> { "No valid feed URL found; skipping production updater setup",
                         "Skipping beta updater setup because distribution channel is 'production'" }));
}

}
