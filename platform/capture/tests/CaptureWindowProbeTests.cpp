#include "platform/capture/CaptureWindowProbe.h"

#include "platform/capture/X11ShareableContent.h"
#include "tests/support/PrivateSoundServer.h"
#include "tests/support/PrivateXServer.h"

#include <gtest/gtest.h>

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include "tests/support/X11StackingList.h"

#include <limits>

namespace captureWindowProbeTests {

using namespace kestrovane;
using namespace kestrovane::test;
using nlohmann::json;

namespace {

json entry(unsigned number, json bounds, json extra = json::object())
{
    json result { { "number", number }, { "layer", 0 }, { "bounds", std::move(bounds) } };
    result.update(extra);
    return result;
}

json bounds(double x, double y, double width, double height)
{
    return { { "X", x }, { "Y", y }, { "Width", width }, { "Height", height } };
}

std::vector<std::uint32_t> idsOf(const std::vector<CaptureWindowDescriptor>& windows)
{
    std::vector<std::uint32_t> ids;
    for (const auto& window : windows)
        ids.push_back(window.id);
    return ids;
}

}

TEST(CaptureWindowProbeTests, DescriptorsReadTheirEntriesAndSkipMalformedOnes)
{
    const std::vector<json> entries {
        json { { "number", "7" } },
        entry(7, bounds(0, 0, 0, 10), { { "owner", " Files " }, { "title", " \n\t " } }),
        entry(7, bounds(0, 0, 10, 10), { { "title", "Later" } }),
        entry(8, json::array({ 1, 2 }), { { "owner", 42 }, { "title", "Notes\n" } }),
        entry(9, json { { "X", 1 }, { "Y", 2 }, { "Width", "3" }, { "Height", 4 } }),
        json { { "number", 4294967296ull } },
        json { { "number", -3 } },
        json::array({ 10 }),
    };
    const struct {
        std::uint32_t id;
        std::optional<CaptureWindowDescriptor> expected;
        json payload;
    } cases[] = {
        { 7, CaptureWindowDescriptor { 7, "Files", std::nullopt, std::nullopt }, { { "id", 7 }, { "app", "Files" } } },
        { 8, CaptureWindowDescriptor { 8, std::nullopt, "Notes", std::nullopt }, { { "id", 8 }, { "title", "Notes" } } },
        { 9, CaptureWindowDescriptor { 9, std::nullopt, std::nullopt, std::nullopt }, { { "id", 9 } } },
        { 0, std::nullopt, nullptr },
        { 10, std::nullopt, nullptr },
    };
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.id);
        const auto found = CaptureWindowProbe::capturedWindow(testCase.id, entries);
        EXPECT_EQ(found, testCase.expected);
        if (found) {
            EXPECT_EQ(found->identityPayload(), testCase.payload);
        }
    }
}

TEST(CaptureWindowProbeTests, CoveringWindowsAreOrdinaryVisibleWindowsMeetingTheAreaInListOrder)
{
    const double infinity = std::numeric_limits<double>::infinity();
    std::vector<json> entries {
        entry(1, bounds(0, 0, 100, 100), { { "owner", "Front" } }),
        entry(2, bounds(0, 0, 100, 100), { { "alpha", 0 } }),
        entry(3, bounds(0, 0, 100, 100), { { "alpha", 0.5 } }),
        entry(4, bounds(0, 0, 100, 100), { { "layer", 25 } }),
        json { { "number", 5 }, { "bounds", bounds(0, 0, 100, 100) } },
        entry(6, bounds(500, 500, 10, 10)),
        entry(7, bounds(0, 0, 0, 100)),
        entry(8, bounds(25, 25, 100, 100), { { "alpha", "none" }, { "layer", 0.4 } }),
        entry(9, bounds(0, 0, 100, 100), { { "layer", "0" } }),
    };
    const struct {
        const char* name;
        Rect area;
        std::vector<std::uint32_t> ids;
    } cases[] = {
        { "the top-left corner", { 10, 10, 20, 20 }, { 1, 3, 8 } },
        { "a negative width is standardised", { 70, 10, -20, 60 }, { 1, 3, 8 } },
        { "beside every window", { 200, 200, 10, 10 }, {} },
        { "no width", { 10, 10, 0, 20 }, {} },
        { "not finite", { 10, 10, infinity, 20 }, {} },
    };
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        EXPECT_EQ(idsOf(CaptureWindowProbe::coveringWindows(testCase.area, entries)), testCase.ids);
    }

    std::vector<json> many;
    for (unsigned number = 100; number < 120; ++number)
        many.push_back(entry(number, bounds(0, 0, 50, 50)));
    const auto first = CaptureWindowProbe::coveringWindows({ 0, 0, 10, 10 }, many);
    ASSERT_EQ(first.size(), 16u);
    EXPECT_EQ(first.front().id, 100u);
    EXPECT_EQ(first.back().id, 115u);
}

TEST(CaptureWindowProbeTests, TheWindowManagersListGivesDescriptorsFrontToBack)
{
    PrivateXServer server;
    if (!server.started()) {
        if (runningInCI())
            FAIL() << server.failure();
        GTEST_SKIP() << server.failure();
    }
    Display* display = XOpenDisplay(nullptr);
    ASSERT_TRUE(display);
    const Window root = DefaultRootWindow(display);
    const auto atom = [&](const char* name) { return XInternAtom(display, name, False); };
    const auto makeWindow = [&](int x, int y, unsigned width, unsigned height) {
        const Window window = XCreateSimpleWindow(display, root, x, y, width, height, 0, 0, 0);
        XMapWindow(display, window);
        return window;
    };
    const auto setLongs = [&](Window window, const char* name, Atom type, std::vector<long> values) {
        XChangeProperty(display, window, atom(name), type, 32, PropModeReplace, reinterpret_cast<unsigned char*>(values.data()),
            static_cast<int>(values.size()));
    };

    // Playing the window manager: a framed editor, a dialog with a legacy title, a dock and a hidden window.
    const Window editor = makeWindow(100, 80, 400, 300);
    XClassHint editorClass { const_cast<char*>("editor"), const_cast<char*>("Kestrovane") };
    XSetClassHint(display, editor, &editorClass);
    const std::string editorTitle = "Notes — draft";
    XChangeProperty(display, editor, atom("_NET_WM_NAME"), atom("UTF8_STRING"), 8, PropModeReplace,
        reinterpret_cast<const unsigned char*>(editorTitle.data()), static_cast<int>(editorTitle.size()));
    setLongs(editor, "_NET_FRAME_EXTENTS", XA_CARDINAL, { 2, 2, 30, 2 });
    setLongs(editor, "_NET_WM_WINDOW_OPACITY", XA_CARDINAL, { static_cast<long>(0xFFFFFFFFul / 2) });

    const Window dialog = makeWindow(10, 20, 200, 100);
    XStoreName(display, dialog, "Save changes?");
    setLongs(dialog, "_NET_WM_WINDOW_TYPE", XA_ATOM, { static_cast<long>(atom("_NET_WM_WINDOW_TYPE_DIALOG")) });

    const Window dock = makeWindow(0, 0, 1280, 30);
    setLongs(dock, "_NET_WM_WINDOW_TYPE", XA_ATOM, { static_cast<long>(atom("_NET_WM_WINDOW_TYPE_DOCK")) });

    const Window hidden = makeWindow(0, 0, 50, 50);
    setLongs(hidden, "_NET_WM_STATE", XA_ATOM, { static_cast<long>(atom("_NET_WM_STATE_HIDDEN")) });

    // Bottom to top, as window managers publish it; one client has closed its window meanwhile.
    const Window closed = makeWindow(0, 0, 10, 10);
    XDestroyWindow(display, closed);
    XSync(display, False);
    test::publishStackingList({ closed, hidden, dialog, editor, dock });

    const auto all = X11ShareableContent::read(false, false);
    EXPECT_FALSE(all.displays.empty());
    EXPECT_EQ(all.displays, X11MonitorList::read());
    ASSERT_EQ(all.windows.size(), 4u);
    EXPECT_EQ(all.windows[0]["number"], dock);
    EXPECT_EQ(all.windows[0]["layer"], 1);
    EXPECT_EQ(all.windows[3]["number"], hidden);
    EXPECT_EQ(all.windows[3]["onScreen"], false);
    EXPECT_EQ(all.windows[2].contains("alpha"), false);

    const auto onScreen = X11ShareableContent::read(true, true).windows;
    ASSERT_EQ(onScreen.size(), 3u);
    EXPECT_NEAR(onScreen[1]["alpha"].get<double>(), 0.5, 1e-9);
    const auto covering = CaptureWindowProbe::coveringWindows({ 0, 0, 1280, 800 }, onScreen);
    EXPECT_EQ(covering, (std::vector<CaptureWindowDescriptor> {
                            { static_cast<std::uint32_t>(editor), "Kestrovane", editorTitle, Rect { 98, 50, 404, 332 } },
                            { static_cast<std::uint32_t>(dialog), std::nullopt, "Save changes?", Rect { 10, 20, 200, 100 } },
                        }));
    const auto scaled = X11ShareableContent::read(false, true, 2).windows;
    EXPECT_EQ(CaptureWindowProbe::capturedWindow(static_cast<std::uint32_t>(editor), scaled)->rect, (Rect { 49, 25, 202, 166 }));
    XCloseDisplay(display);
}

}
