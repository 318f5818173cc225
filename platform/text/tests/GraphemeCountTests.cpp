#include "platform/text/GraphemeCount.h"

#include <gtest/gtest.h>
#include <string>
#include <thread>
#include <vector>

namespace graphemeCountTests {

using namespace kestrovane;

TEST(GraphemeCount, CountsUserPerceivedCharacters)
{
    struct Case {
        const char* name;
        std::string text;
        std::size_t count;
    };
    const std::vector<Case> cases = {
        { "empty", "", 0 },
        { "ascii", "ab", 2 },
        { "combining accent", "e\xCC\x81", 1 },
        { "flag of two regional indicators", "\xF0\x9F\x87\xA9\xF0\x9F\x87\xAA", 1 },
        { "family joined by zero-width joiners", "\xF0\x9F\x91\xA8\xE2\x80\x8D\xF0\x9F\x91\xA9\xE2\x80\x8D\xF0\x9F\x91\xA7", 1 },
        { "carriage return and line feed", "\r\n", 1 },
        { "ill-formed byte between letters", std::string("a\xFF" "b"), 3 },
        { "truncated sequence", std::string("\xE2\x82"), 1 },
    };
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        EXPECT_EQ(graphemeCount(testCase.text), testCase.count);
    }
}

TEST(GraphemeCount, IsSafeOnSeveralThreadsAtOnce)
{
    std::vector<std::thread> threads;
    std::vector<std::size_t> counts(4);
    for (std::size_t index = 0; index < counts.size(); ++index) {
        threads.emplace_back([&counts, index] {
            std::size_t total = 0;
            for (int round = 0; round < 200; ++round)
                total += graphemeCount("e\xCC\x81x");
            counts[index] = total;
        });
    }
    for (auto& thread : threads)
        thread.join();
    for (auto count : counts)
        EXPECT_EQ(count, 400u);
}

}
