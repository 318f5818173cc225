#include "app/automation/router/wire/AutomationCommandRouterWire.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

namespace kestrovane::automationCommandRouterAreaArgumentsTests {
namespace {

using namespace AutomationCommandRouter;
using nlohmann::json;

TEST(AutomationCommandRouterAreaArguments, AreasAreRecognisedAndReadInEitherForm)
{
    struct Case {
        const char* name;
        json request;
        bool hasArea;
        std::optional<AutomationRectInfo> rect;
    };
    const Case cases[] = {
        { "nested", { { "area", { { "x", 10 }, { "y", 20 }, { "w", 300 }, { "h", 200 } } } }, true, AutomationRectInfo { 10, 20, 300, 200 } },
        { "top level with long names", { { "x", 10 }, { "y", 20 }, { "width", 300 }, { "height", 200 } }, true,
            AutomationRectInfo { 10, 20, 300, 200 } },
        { "w not numeric, width numeric", { { "x", 1 }, { "y", 2 }, { "w", "wide" }, { "width", 30 }, { "h", 40 } }, true,
            AutomationRectInfo { 1, 2, 30, 40 } },
        { "w before width", { { "x", 1 }, { "y", 2 }, { "w", 5 }, { "width", 30 }, { "h", 6 }, { "height", 40 } }, true,
            AutomationRectInfo { 1, 2, 5, 6 } },
        { "incomplete nested object beside complete top-level keys",
            { { "area", { { "x", 1 }, { "y", 2 } } }, { "x", 10 }, { "y", 20 }, { "w", 300 }, { "h", 200 } }, true, std::nullopt },
        { "area a string beside complete top-level keys", { { "area", "screen" }, { "x", 10 }, { "y", 20 }, { "w", 300 }, { "h", 200 } },
            true, AutomationRectInfo { 10, 20, 300, 200 } },
        { "area a string alone", { { "area", "screen" } }, true, std::nullopt },
        { "area null alone", { { "area", nullptr } }, false, std::nullopt },
        { "area null with x", { { "area", nullptr }, { "x", 4 } }, true, std::nullopt },
        { "only height present", { { "height", 9 } }, true, std::nullopt },
        { "null top-level keys", { { "x", nullptr }, { "w", nullptr } }, false, std::nullopt },
        { "no area keys", { { "cmd", "shot" }, { "display", 1 } }, false, std::nullopt },
        { "numbers as text", { { "x", "12.5" }, { "y", " 3 " }, { "w", "100" }, { "h", "50" } }, true, AutomationRectInfo { 12.5, 3, 100, 50 } },
        { "Booleans are no numbers", { { "x", true }, { "y", 0 }, { "w", 10 }, { "h", 10 } }, true, std::nullopt },
        { "zero and negative sizes unchanged", { { "x", -5 }, { "y", 0 }, { "w", 0 }, { "h", -20 } }, true, AutomationRectInfo { -5, 0, 0, -20 } },
        { "missing y", { { "area", { { "x", 1 }, { "w", 2 }, { "h", 3 } } } }, true, std::nullopt },
    };
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        EXPECT_EQ(hasAreaArgument(testCase.request), testCase.hasArea);
        EXPECT_EQ(areaRect(testCase.request), testCase.rect);
    }
}

}
}
