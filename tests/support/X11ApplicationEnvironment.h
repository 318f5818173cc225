#pragma once

#include "tests/support/PrivateXServer.h"
#include "tests/support/ScopedEnvironment.h"

#include <QApplication>
#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace kestrovane::test {

// One private X server and one QApplication on it for a whole test program, registered as a GoogleTest
// environment. Without a server there is no application, and the tests skip with the server's failure.
class X11ApplicationEnvironment final : public ::testing::Environment {
public:
    explicit X11ApplicationEnvironment(std::string screen = "1280x800x24")
        : m_screen(std::move(screen))
    {
    }

    void SetUp() override
    {
        server.emplace(m_screen);
        if (!server->started())
            return;
        environment.set("QT_QPA_PLATFORM", "xcb");
        // No session bus: the toolkit's bus client must not try to start one.
        environment.set("DBUS_SESSION_BUS_ADDRESS", "unix:path=/dev/null/no-bus");
        application.emplace(argc, argv);
    }
    void TearDown() override
    {
        application.reset();
        server.reset();
    }

    std::optional<PrivateXServer> server;
    ScopedEnvironment environment;
    std::optional<QApplication> application;

private:
    std::string m_screen;
    int argc = 1;
    char name[16] = "kv_x11_tests";
    char* argv[2] = { name, nullptr };
};

}
