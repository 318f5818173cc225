#include "platform/capture/X11ShareableContent.h"

#include "tests/support/PrivateSoundServer.h"
#include "tests/support/PrivateXServer.h"

#include <gtest/gtest.h>

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <algorithm>
#include <unistd.h>

namespace x11ShareableContentTests {

using namespace kestrovane;

namespace {

class X11ShareableContentTests : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (!server.started()) {
            if (test::runningInCI())
                FAIL() << server.failure();
            GTEST_SKIP() << server.failure();
        }
        display = XOpenDisplay(nullptr);
        ASSERT_TRUE(display);
    }
    void TearDown() override
    {
        if (display)
            XCloseDisplay(display);
    }

    Window makeWindow(const char* instance, const char* className, bool mapped)
    {
        const Window window = XCreateSimpleWindow(display, DefaultRootWindow(display), 10, 10, 100, 80, 0, 0, 0);
        XClassHint hint { const_cast<char*>(instance), const_cast<char*>(className) };
        XSetClassHint(display, window, &hint);
        if (mapped)
            XMapWindow(display, window);
        XSync(display, False);
        return window;
    }

    static std::vector<std::uint32_t> numbers(const X11ShareableContent& content)
    {
        std::vector<std::uint32_t> found;
        for (const auto& window : content.windows)
            found.push_back(window["number"].get<std::uint32_t>());
        return found;
    }

    test::PrivateXServer server;
    Display* display = nullptr;
};

}

TEST_F(X11ShareableContentTests, WithoutAWindowManagerTheMappedTopLevelWindowsAreListedFrontToBackWithTheirOwners)
{
    const Window editor = makeWindow("notes", "Notes", true);
    makeWindow("hidden", "Hidden", false);
    const Window viewer = makeWindow("viewer", "Viewer", true);

    const auto content = X11ShareableContent::read(false, false);
    EXPECT_EQ(numbers(content), (std::vector<std::uint32_t> { static_cast<std::uint32_t>(viewer), static_cast<std::uint32_t>(editor) }));
    for (const auto& window : content.windows)
        EXPECT_EQ(window.value("pid", std::int64_t { 0 }), getpid());
    EXPECT_EQ(content.windows[1]["owner"], "Notes");
    // One process owns both windows; the first listed names it.
    EXPECT_EQ(content.applications, (std::vector<X11Application> { { getpid(), "Viewer", "viewer" } }));
}

TEST_F(X11ShareableContentTests, TheListingWithoutThePixelHoldsWhatTheReadingHolds)
{
    const Window editor = makeWindow("notes", "Notes", true);
    makeWindow("hidden", "Hidden", false);
    const auto listed = X11ShareableContent::list(false, true);
    EXPECT_EQ(numbers(listed), (std::vector<std::uint32_t> { static_cast<std::uint32_t>(editor) }));
    EXPECT_EQ(listed.displays, X11ShareableContent::read(false, true).displays);
    EXPECT_FALSE(listed.displays.empty());
}

TEST_F(X11ShareableContentTests, DesktopWindowsAreFlaggedAndCanBeLeftOut)
{
    const Window desktop = makeWindow("desktop", "Desktop", true);
    long type = static_cast<long>(XInternAtom(display, "_NET_WM_WINDOW_TYPE_DESKTOP", False));
    XChangeProperty(display, desktop, XInternAtom(display, "_NET_WM_WINDOW_TYPE", False), XA_ATOM, 32, PropModeReplace,
        reinterpret_cast<unsigned char*>(&type), 1);
    const Window editor = makeWindow("notes", "Notes", true);
    XSync(display, False);

    const auto all = X11ShareableContent::read(false, false);
    ASSERT_EQ(numbers(all), (std::vector<std::uint32_t> { static_cast<std::uint32_t>(editor), static_cast<std::uint32_t>(desktop) }));
    EXPECT_EQ(all.windows[1].value("desktop", false), true);
    EXPECT_FALSE(all.windows[0].contains("desktop"));
    EXPECT_EQ(numbers(X11ShareableContent::read(true, false)), (std::vector<std::uint32_t> { static_cast<std::uint32_t>(editor) }));
}

TEST_F(X11ShareableContentTests, TheLiveOwnerOfAWindowIsItsClientsProcessUntilTheWindowGoes)
{
    const Window window = makeWindow("notes", "Notes", true);
    EXPECT_EQ(X11ShareableContent::liveWindowOwner(static_cast<std::uint32_t>(window)), getpid());
    XDestroyWindow(display, window);
    XSync(display, False);
    EXPECT_EQ(X11ShareableContent::liveWindowOwner(static_cast<std::uint32_t>(window)), std::nullopt);
    EXPECT_EQ(X11ShareableContent::liveWindowOwner(0), std::nullopt);
}

TEST_F(X11ShareableContentTests, AMalformedTitleIsSkippedAndAHugeOneCut)
{
    const Window wrongType = makeWindow("a", "A", true);
    const long notText[] = { 1, 2 };
    XChangeProperty(display, wrongType, XInternAtom(display, "_NET_WM_NAME", False), XA_CARDINAL, 32, PropModeReplace,
        reinterpret_cast<const unsigned char*>(notText), 2);
    const Window huge = makeWindow("b", "B", true);
    const std::string title(5 << 20, 'x');
    XChangeProperty(display, huge, XInternAtom(display, "_NET_WM_NAME", False), XInternAtom(display, "UTF8_STRING", False), 8, PropModeReplace,
        reinterpret_cast<const unsigned char*>(title.data()), static_cast<int>(title.size()));
    XSync(display, False);

    const auto content = X11ShareableContent::read(false, false);
    ASSERT_EQ(content.windows.size(), 2u);
    EXPECT_FALSE(content.windows[1].contains("title"));
    EXPECT_EQ(content.windows[0]["title"].get<std::string>().size(), std::size_t { 64 << 10 });
}

TEST_F(X11ShareableContentTests, NamesAnotherProgramSetsAreCutAndAlwaysReadAsUtf8)
{
    const auto setText = [this](Window window, const char* property, Atom type, const std::string& text) {
        XChangeProperty(display, window, XInternAtom(display, property, False), type, 8, PropModeReplace,
            reinterpret_cast<const unsigned char*>(text.data()), static_cast<int>(text.size()));
    };
    const Atom utf8 = XInternAtom(display, "UTF8_STRING", False);
    const Window broken = makeWindow("broken", "Broken", true);
    setText(broken, "_NET_WM_NAME", utf8, "abc\xff\xfe");
    const Window latin = makeWindow("latin", "Caf\xe9", true);
    setText(latin, "WM_NAME", XA_STRING, "Caf\xe9 cr\xe8me");
    // A class name of 10 MB, as a hostile client might set it.
    const Window huge = makeWindow("huge", "Huge", true);
    std::string wmClass = "huge";
    wmClass.push_back('\0');
    wmClass.append(10 << 20, 'y');
    setText(huge, "WM_CLASS", XA_STRING, wmClass);
    XSync(display, False);

    const auto content = X11ShareableContent::read(false, false);
    ASSERT_EQ(content.windows.size(), 3u);
    EXPECT_EQ(content.windows[0]["owner"].get<std::string>().size(), std::size_t { (64 << 10) - 5 });
    EXPECT_EQ(content.windows[1]["title"], "Caf\u00e9 cr\u00e8me");
    EXPECT_EQ(content.windows[1]["owner"], "Caf\u00e9");
    EXPECT_EQ(content.windows[2]["title"], "abc\ufffd\ufffd");
    // Every entry can be written out.
    for (const auto& window : content.windows)
        EXPECT_NO_THROW(window.dump());
}

TEST_F(X11ShareableContentTests, TheListOfOneWindowHoldsJustItsEntryWhateverItsStateUntilItGoes)
{
    const Window hidden = makeWindow("hidden", "Hidden", false);
    const Window editor = makeWindow("notes", "Notes", true);
    XStoreName(display, editor, "Draft");
    XSync(display, False);

    const auto list = X11ShareableContent::windowList(static_cast<std::uint32_t>(editor));
    ASSERT_EQ(list.size(), 1u);
    // The same entry the whole list has for it.
    EXPECT_EQ(list.front(), X11ShareableContent::read(false, false).windows.front());
    EXPECT_EQ(list.front()["title"], "Draft");
    EXPECT_EQ(list.front()["owner"], "Notes");
    // A window that is not on screen is still itself.
    const auto unmapped = X11ShareableContent::windowList(static_cast<std::uint32_t>(hidden));
    ASSERT_EQ(unmapped.size(), 1u);
    EXPECT_EQ(unmapped.front()["onScreen"], false);

    // A window that is gone answers an empty list; its BadWindow ends nothing.
    XDestroyWindow(display, editor);
    XSync(display, False);
    EXPECT_TRUE(X11ShareableContent::windowList(static_cast<std::uint32_t>(editor)).empty());
    EXPECT_TRUE(X11ShareableContent::windowList(0).empty());
}

}
