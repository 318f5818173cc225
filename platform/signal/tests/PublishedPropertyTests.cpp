#include "platform/signal/PublishedProperty.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace publishedPropertyTests {

using namespace kestrovane;

TEST(PublishedProperty, ObserverRunsAfterTheStoreForEveryAssignment)
{
    Signal<> willChange;
    PublishedProperty<std::string> tool(willChange, "select");
    std::vector<std::string> log;
    const auto announced = willChange.connect([&] { log.push_back("will change, stored " + tool.get()); });
    const auto stream = tool.changes().connect([&](const std::string& value) { log.push_back("stream " + value); });
    tool.observe([&](const std::string& old) { log.push_back("observer old " + old + ", stored " + tool.get()); });

    tool.set("arrow");
    tool.set("arrow");

    EXPECT_EQ(log, (std::vector<std::string> {
                       "will change, stored select", "stream arrow", "observer old select, stored arrow",
                       "will change, stored arrow", "stream arrow", "observer old arrow, stored arrow",
                   }));
}

TEST(PublishedProperty, NoObserverRunsBeforeTheOwnerInstallsIt)
{
    Signal<> willChange;
    PublishedProperty<int> count(willChange, 1);
    count.set(6);
    EXPECT_EQ(count.get(), 6);

    std::vector<int> olds;
    count.observe([&](const int& old) { olds.push_back(old); });
    count.set(7);
    EXPECT_EQ(olds, std::vector<int> { 6 });
}

}
