#include "platform/log/Breadcrumb.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <string>
#include <thread>
#include <vector>

namespace breadcrumbTests {

using namespace kestrovane;

namespace {

struct Recorded {
    std::string category;
    std::string message;
    nlohmann::json data;
};

BreadcrumbSink recorder(std::vector<Recorded>& into)
{
    return [&into](std::string_view category, std::string_view message, const nlohmann::json& data) {
        into.push_back({ std::string(category), std::string(message), data });
    };
}

}

TEST(Breadcrumb, TheConnectedSinkReceivesCategoryMessageAndData)
{
    std::vector<Recorded> recorded;
    ScopedBreadcrumbSink sink(recorder(recorded));

    addBreadcrumb("auto-zoom", "analysis completed", { { "phase", "quick" }, { "elapsed_ms", 12.5 }, { "span_count", 3 } });

    ASSERT_EQ(recorded.size(), 1u);
    EXPECT_EQ(recorded[0].category, "auto-zoom");
    EXPECT_EQ(recorded[0].message, "analysis completed");
    EXPECT_EQ(recorded[0].data, (nlohmann::json { { "phase", "quick" }, { "elapsed_ms", 12.5 }, { "span_count", 3 } }));
    EXPECT_TRUE(recorded[0].data["elapsed_ms"].is_number_float());
    EXPECT_TRUE(recorded[0].data["span_count"].is_number_integer());
}

TEST(Breadcrumb, NothingIsRecordedWhileNoSinkIsConnectedAndInnerSinksRestoreOuterOnes)
{
    std::vector<Recorded> outer;
    std::vector<Recorded> inner;
    addBreadcrumb("auto-zoom", "before any sink", nlohmann::json::object());
    {
        ScopedBreadcrumbSink outerSink(recorder(outer));
        {
            ScopedBreadcrumbSink innerSink(recorder(inner));
            addBreadcrumb("auto-zoom", "inner", nlohmann::json::object());
        }
        addBreadcrumb("auto-zoom", "outer", nlohmann::json::object());
    }
    addBreadcrumb("auto-zoom", "after every sink", nlohmann::json::object());

    ASSERT_EQ(inner.size(), 1u);
    EXPECT_EQ(inner[0].message, "inner");
    ASSERT_EQ(outer.size(), 1u);
    EXPECT_EQ(outer[0].message, "outer");
}

TEST(Breadcrumb, BreadcrumbsFromManyThreadsAllArrive)
{
    std::vector<Recorded> recorded;
    ScopedBreadcrumbSink sink(recorder(recorded));
    std::vector<std::thread> threads;
    for (int thread = 0; thread < 4; ++thread)
        threads.emplace_back([thread] {
            for (int index = 0; index < 50; ++index)
                addBreadcrumb("worker", "step", { { "thread", thread }, { "index", index } });
        });
    for (auto& thread : threads)
        thread.join();
    EXPECT_EQ(recorded.size(), 200u);
}

TEST(Breadcrumb, HandledMessagesReachTheMessageSinkOfTheInnermostConnection)
{
    std::vector<std::pair<std::string, CrashReportLevel>> outer;
    std::vector<Recorded> breadcrumbs;
    captureMessage("before any sink", CrashReportLevel::error);
    {
        ScopedBreadcrumbSink outerSink(recorder(breadcrumbs), [&](std::string_view message, CrashReportLevel level) {
            outer.emplace_back(std::string(message), level);
        });
        captureMessage("outer", CrashReportLevel::warning);
        {
            // Without a message sink of its own, an inner connection records no handled message.
            ScopedBreadcrumbSink innerSink(recorder(breadcrumbs));
            captureMessage("inner", CrashReportLevel::fatal);
        }
        captureMessage("outer again", CrashReportLevel::info);
    }
    captureMessage("after every sink", CrashReportLevel::error);

    const std::vector<std::pair<std::string, CrashReportLevel>> expected { { "outer", CrashReportLevel::warning },
        { "outer again", CrashReportLevel::info } };
    EXPECT_EQ(outer, expected);
    EXPECT_TRUE(breadcrumbs.empty());
}

}
