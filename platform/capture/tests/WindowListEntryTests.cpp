#include "platform/capture/WindowListEntry.h"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <cstdint>
#include <limits>
#include <string>
#include <vector>

namespace windowListEntryTests {

using namespace kestrovane;
using nlohmann::json;

TEST(WindowListEntryTests, EachFieldIsReadOnItsOwnAndOnlyWhenItHasItsKind)
{
    const json complete { { "number", 7u }, { "bounds", { { "X", 1 }, { "Y", 2.5 }, { "Width", 300 }, { "Height", -20 } } }, { "pid", 4242 },
        { "owner", " Files " }, { "title", "" }, { "layer", 0 }, { "alpha", 0.5 } };
    const auto read = WindowListEntry::read(complete);
    EXPECT_EQ(read.number, 7u);
    EXPECT_EQ(read.bounds, (Rect { 1, 2.5, 300, -20 }));
    EXPECT_EQ(read.ownerProcessID, 4242);
    EXPECT_EQ(read.ownerName, " Files ");
    EXPECT_EQ(read.title, "");
    EXPECT_EQ(read.layer, 0);
    EXPECT_EQ(read.alpha, 0.5);

    struct Case {
        std::string name;
        json entry;
        WindowListEntry read;
    };
    const std::vector<Case> cases {
        { "not an object", json::array({ 7 }), {} },
        { "a number beyond 32 bits", { { "number", 4294967296ull } }, {} },
        { "a negative number", { { "number", -3 } }, {} },
        { "a number as text", { { "number", "7" } }, {} },
        { "bounds missing a side", { { "bounds", { { "X", 1 }, { "Y", 2 }, { "Width", 3 } } } }, {} },
        { "bounds with text", { { "bounds", { { "X", 1 }, { "Y", "2" }, { "Width", 3 }, { "Height", 4 } } } }, {} },
        { "a process from a fraction", { { "pid", 12.9 } }, { .ownerProcessID = 12 } },
        { "a process beyond 32 bits", { { "pid", 1ll << 40 } }, {} },
        { "a layer that is not whole", { { "layer", 0.5 } }, {} },
        { "a negative layer", { { "layer", -1 } }, { .layer = -1 } },
        { "an owner that is a number", { { "owner", 42 } }, {} },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto entry = WindowListEntry::read(c.entry);
        EXPECT_EQ(entry.number, c.read.number);
        EXPECT_EQ(entry.bounds, c.read.bounds);
        EXPECT_EQ(entry.ownerProcessID, c.read.ownerProcessID);
        EXPECT_EQ(entry.ownerName, c.read.ownerName);
        EXPECT_EQ(entry.layer, c.read.layer);
        EXPECT_EQ(entry.alpha, c.read.alpha);
    }
}

}
