#pragma once

#include "tests/support/PrivateSoundServer.h"
#include "tests/support/PrivateXServer.h"

#include <gtest/gtest.h>

#include <QColor>
#include <cstdint>

// Last: Xlib's macros would break the headers above.
#include <X11/Xlib.h>

namespace kestrovane::test {

// Tests that share one private X server of 800 × 600 pixels for their suite, with a client of the
// test's that paints plain windows (the server fills them with their colour; nobody else draws).
class X11PaintingFixture : public ::testing::Test {
protected:
    static void SetUpTestSuite() { server = new PrivateXServer("800x600x24"); }
    static void TearDownTestSuite()
    {
        delete server;
        server = nullptr;
    }

    void SetUp() override
    {
        if (!server->started()) {
            if (runningInCI())
                FAIL() << server->failure();
            GTEST_SKIP() << server->failure();
        }
        display = XOpenDisplay(nullptr);
        ASSERT_TRUE(display);
    }
    void TearDown() override
    {
        if (display)
            XCloseDisplay(display);
    }

    // A mapped, raised window outside the window manager's care, filled with the colour.
    Window paintWindow(int x, int y, unsigned width, unsigned height, QRgb colour)
    {
        const Window window = XCreateSimpleWindow(display, DefaultRootWindow(display), x, y, width, height, 0, 0, colour & 0xFFFFFF);
        XSetWindowAttributes attributes {};
        attributes.override_redirect = True;
        XChangeWindowAttributes(display, window, CWOverrideRedirect, &attributes);
        XMapRaised(display, window);
        XSync(display, False);
        return window;
    }

    static inline PrivateXServer* server = nullptr;
    Display* display = nullptr;
};

}
