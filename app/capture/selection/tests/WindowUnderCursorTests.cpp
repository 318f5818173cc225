#include "app/capture/selection/WindowUnderCursor.h"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <limits>
#include <optional>
#include <string>
#include <vector>

namespace windowUnderCursorTests {

using namespace kestrovane;

namespace {

constexpr std::int64_t ownProcess = 4242;

nlohmann::json window(std::uint32_t number, Rect bounds, std::int64_t pid, std::string owner)
{
    return { { "number", number }, { "bounds", { { "X", bounds.x }, { "Y", bounds.y }, { "Width", bounds.width }, { "Height", bounds.height } } },
        { "layer", 0 }, { "onScreen", true }, { "pid", pid }, { "owner", std::move(owner) }, { "title", "Window " + std::to_string(number) } };
}

}

TEST(WindowUnderCursorTests, TheFrontMostOtherWindowUnderThePointIsFound)
{
    const Rect desk { 0, 0, 1920, 1080 };
    nlohmann::json withoutNumber = window(1, desk, 100, "Editor");
    withoutNumber.erase("number");
    nlohmann::json onAnotherLayer = window(2, desk, 100, "Panel");
    onAnotherLayer["layer"] = 25;
    nlohmann::json untitled = window(6, { 500, 500, 100, 100 }, 300, "Terminal");
    untitled.erase("title");
    untitled.erase("pid");
    const std::vector<nlohmann::json> list {
        "junk",
        withoutNumber,
        onAnotherLayer,
        window(3, desk, ownProcess, "kestrovane"),
        window(4, desk, 200, "Kestrovane"),
        untitled,
        window(7, { 100, 100, 400, 300 }, 300, "Browser"),
        window(8, desk, 400, "Desktop files"),
    };
    struct Case {
        std::string name;
        Point point;
        std::optional<WindowUnderCursor> window;
    };
    const std::vector<Case> cases {
        { "over the browser", { 100, 100 }, WindowUnderCursor { 7, { 100, 100, 400, 300 }, "Window 7", "Browser", 300 } },
        { "over a window without a title or process", { 550, 550 }, WindowUnderCursor { 6, { 500, 500, 100, 100 }, std::nullopt, "Terminal", std::nullopt } },
        { "on the browser's right edge, the window behind", { 500, 200 }, WindowUnderCursor { 8, desk, "Window 8", "Desktop files", 400 } },
        { "outside every window", { 2000, 100 }, std::nullopt },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(WindowUnderCursor::find(c.point, list, ownProcess), c.window);
    }
    EXPECT_EQ(WindowUnderCursor::find({ 10, 10 }, {}, ownProcess), std::nullopt);
    // One of ours by its identifier, whatever process and name the list gives it.
    EXPECT_EQ(WindowUnderCursor::find({ 100, 100 }, list, ownProcess, { 7 })->windowID, 8u);
    EXPECT_EQ(WindowUnderCursor::find({ std::numeric_limits<double>::quiet_NaN(), 100 }, list, ownProcess), std::nullopt);
}

}
