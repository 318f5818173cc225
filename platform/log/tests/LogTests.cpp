#include "platform/log/Log.h"

#include <gtest/gtest.h>
#include <thread>

namespace logTests {

using namespace kestrovane;

TEST(Log, PrivateFieldsNeverReachTheOutput)
{
    std::vector<LogRecord> lines;
    ScopedLogCapture capture([&](const LogRecord& record) { lines.push_back(record); });

    Log("ProjectBundleIO").notice("Saved project", { privateField("path", "/home/ann/Secret Plans.kestrovane"),
        publicField("entries", 12), publicField("durable", true) });

    ASSERT_EQ(lines.size(), 1u);
    const auto& line = lines.front();
    EXPECT_EQ(line.subsystem, "com.kestrovane");
    EXPECT_EQ(line.category, "ProjectBundleIO");
    EXPECT_EQ(line.level, LogLevel::notice);
    EXPECT_EQ(line.renderedText(), "Saved project path=<private> entries=12 durable=true");
    for (const auto& [name, value] : line.fields)
        EXPECT_EQ(value.find("Secret"), std::string::npos) << name;
}

TEST(Log, CapturesNestAndRestoreThePreviousSink)
{
    int outer = 0;
    int inner = 0;
    ScopedLogCapture outerCapture([&](const LogRecord&) { ++outer; });
    {
        ScopedLogCapture innerCapture([&](const LogRecord&) { ++inner; });
        Log("Startup").info("stage");
    }
    Log("Startup").error("stage");
    EXPECT_EQ(inner, 1);
    EXPECT_EQ(outer, 1);
}

TEST(Log, LinesFromManyThreadsAreDeliveredWhole)
{
    std::vector<std::string> lines;
    ScopedLogCapture capture([&](const LogRecord& record) { lines.push_back(record.renderedText()); });
    std::vector<std::thread> threads;
    for (int t = 0; t < 8; ++t)
        threads.emplace_back([t] {
            for (int i = 0; i < 100; ++i)
                Log("Worker").info("step", { publicField("thread", t), publicField("i", i) });
        });
    for (auto& thread : threads)
        thread.join();
    EXPECT_EQ(lines.size(), 800u);
}


TEST(Log, EveryLineCarriesItsLoggersSubsystemAndCategory)
{
    struct Case {
        std::string name;
        Log log;
        std::string subsystem;
        std::string consoleLine;
    };
    const std::vector<Case> cases {
        { "default subsystem", Log("Startup"), "com.kestrovane", "[com.kestrovane:Startup] info: stage name=launch" },
        { "named subsystem", Log("ScreenChange", "com.velunor.Kestrovane"), "com.velunor.Kestrovane",
            "[com.velunor.Kestrovane:ScreenChange] info: stage name=launch" },
    };
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        std::vector<LogRecord> lines;
        ScopedLogCapture capture([&](const LogRecord& record) { lines.push_back(record); });

        testCase.log.info("stage", { publicField("name", "launch") });

        EXPECT_EQ(testCase.log.subsystem(), testCase.subsystem);
        ASSERT_EQ(lines.size(), 1u);
        EXPECT_EQ(lines.front().subsystem, testCase.subsystem);
        EXPECT_EQ(lines.front().category, testCase.log.category());
        EXPECT_EQ(lines.front().consoleLine(), testCase.consoleLine);
    }
}

}
