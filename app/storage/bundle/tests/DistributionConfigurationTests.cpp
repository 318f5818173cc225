#include "app/storage/bundle/BundleInfoDictionary.h"
#include "app/storage/bundle/DistributionConfiguration.h"
#include "platform/log/Log.h"
#include "platform/paths/Paths.h"
#include "tests/support/TemporaryDirectory.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <thread>
#include <vector>

namespace distributionConfigurationTests {

using namespace kestrovane;
using Channel = DistributionConfiguration::Channel;

namespace {

std::vector<std::string> faultLines(const std::function<void()>& action)
{
    std::vector<std::string> lines;
    ScopedLogCapture capture([&](const LogRecord& record) {
        if (record.category == "DistributionConfiguration" && record.level == LogLevel::fault)
            lines.push_back(record.renderedText());
    });
    action();
    return lines;
}

std::string fallbackLine(const std::string& value)
{
    return "Distribution channel missing or unknown ('" + value + "'). Falling back to production. See A02 / #48 and #174.";
}

}

TEST(DistributionConfiguration, ChannelsHaveTheirRawStringsAndNoOthers)
{
    EXPECT_EQ(rawValue(Channel::dev), "dev");
    EXPECT_EQ(rawValue(Channel::production), "production");
    EXPECT_EQ(rawValue(Channel::beta), "beta");
    EXPECT_EQ(enumFromRawValue<Channel>("beta"), Channel::beta);
    EXPECT_EQ(enumFromRawValue<Channel>("Beta"), std::nullopt);
    EXPECT_EQ(enumFromRawValue<Channel>("staging"), std::nullopt);
}

TEST(DistributionConfiguration, TheChannelIsReadTrimmedAndLowerCasedAndElseFallsBackWithOneFaultLine)
{
    struct Case {
        const char* name;
        std::string contents;
        Channel channel;
        std::vector<std::string> faults;
    };
    const std::vector<Case> cases = {
        { "blank and newline around a capitalised word", R"({"KestrovaneDistributionChannel": " Beta\n"})", Channel::beta, {} },
        { "dev in capitals", R"({"KestrovaneDistributionChannel": "\tDEV"})", Channel::dev, {} },
        { "production", R"({"KestrovaneDistributionChannel": "production"})", Channel::production, {} },
        { "empty", R"({"KestrovaneDistributionChannel": ""})", Channel::production, { fallbackLine("") } },
        { "a number", R"({"KestrovaneDistributionChannel": 7})", Channel::production, { fallbackLine("") } },
        { "an unknown word", R"({"KestrovaneDistributionChannel": " Nightly "})", Channel::production, { fallbackLine("nightly") } },
        { "absent", R"({"CFBundleName": "Kestrovane"})", Channel::production, { fallbackLine("") } },
        { "not a JSON object", R"("beta")", Channel::production, { fallbackLine("") } },
    };
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        test::TemporaryDirectory tree;
        const auto file = tree.write("bundle-info.json", testCase.contents);
        const auto dictionary = BundleInfoDictionary::read(file);
        DistributionConfiguration::ChannelResolution resolution([&]() -> const BundleInfoDictionary& { return dictionary; });
        std::vector<Channel> answers;
        auto faults = faultLines([&] {
            // Asked from several threads and again: resolved, and reported, once.
            std::vector<std::jthread> threads;
            std::vector<Channel> threadAnswers(4);
            for (std::size_t i = 0; i < threadAnswers.size(); ++i)
                threads.emplace_back([&, i] { threadAnswers[i] = resolution.channel(); });
            threads.clear();
            answers = threadAnswers;
            answers.push_back(resolution.channel());
        });
        EXPECT_EQ(answers, std::vector<Channel>(5, testCase.channel));
        EXPECT_EQ(faults, testCase.faults);
    }
}

TEST(DistributionConfiguration, TheDisplayNameFallsBackInOrder)
{
    struct Case {
        const char* name;
        std::map<std::string, std::string, std::less<>> strings;
        std::string displayName;
    };
    const std::vector<Case> cases = {
        { "display name, trimmed", { { "CFBundleDisplayName", "  Kestrovane Beta\n" }, { "CFBundleName", "Kv" } }, "Kestrovane Beta" },
        { "a blank display name gives the bundle name", { { "CFBundleDisplayName", "   " }, { "CFBundleName", " Kv " } }, "Kv" },
        { "only a bundle name", { { "CFBundleName", "Kv" } }, "Kv" },
        { "both blank", { { "CFBundleDisplayName", "" }, { "CFBundleName", "\n" } }, "Kestrovane" },
        { "neither", {}, "Kestrovane" },
    };
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        EXPECT_EQ(DistributionConfiguration::displayName(BundleInfoDictionary(testCase.strings)), testCase.displayName);
    }
}

TEST(DistributionConfiguration, WithoutAnyDictionaryFileTheBuildIsProductionNamedKestrovane)
{
    test::TemporaryDirectory emptyTree;
    const auto dictionary = BundleInfoDictionary::read(BundleInfoDictionary::file(emptyTree.path()));
    DistributionConfiguration::ChannelResolution resolution([&]() -> const BundleInfoDictionary& { return dictionary; });
    Channel channel = Channel::dev;
    auto faults = faultLines([&] { channel = resolution.channel(); });
    EXPECT_EQ(channel, Channel::production);
    EXPECT_EQ(faults.size(), 1u);
    EXPECT_EQ(DistributionConfiguration::displayName(dictionary), "Kestrovane");
}

TEST(DistributionConfiguration, TheProcessChannelIsTheOneTheBuildWroteAndStaysFixed)
{
    const auto expected = DistributionConfiguration::resolveChannel(BundleInfoDictionary::main());
    EXPECT_EQ(DistributionConfiguration::channel(), expected);
    EXPECT_TRUE(faultLines([] { DistributionConfiguration::channel(); }).empty());
    EXPECT_EQ(DistributionConfiguration::displayName(), "Kestrovane");
}

}
