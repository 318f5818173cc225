#include "platform/hotkey/PortalGlobalHotKeyBackend.h"

#include "platform/hotkey/X11GlobalHotKeyBackend.h"
#include "tests/support/PrivateMessageBusTest.h"
#include "tests/support/ScriptedDesktopPortal.h"

#include <gtest/gtest.h>

#include <chrono>
#include <poll.h>

namespace portalGlobalHotKeyBackendTests {

using namespace kestrovane;
using test::ScriptedDesktopPortal;
using Bound = ScriptedDesktopPortal::BoundShortcut;

namespace {

// Virtual key codes and Carbon modifier bits, as our preferences store shortcuts.
constexpr std::uint32_t key4 = 21;
constexpr std::uint32_t key5 = 23;
constexpr std::uint32_t keyA = 0;
constexpr std::uint32_t keySpace = 49;
constexpr std::uint32_t command = 0x100;
constexpr std::uint32_t shift = 0x200;
constexpr std::uint32_t option = 0x800;
constexpr std::uint32_t control = 0x1000;

class PortalGlobalHotKeyBackendTest : public test::PrivateMessageBusTest {
protected:
    std::unique_ptr<PortalGlobalHotKeyBackend> makeBackend()
    {
        auto backend = std::make_unique<PortalGlobalHotKeyBackend>(bus.address(), [](std::uint32_t id) {
            return id == 1 ? std::string("Capture area") : id == 2 ? std::string("Show toolbar") : "Shortcut " + std::to_string(id);
        });
        backend->setPressHandler([this](std::uint32_t id) { presses.push_back(id); });
        return backend;
    }

    // Dispatches the backend's events, waiting on its descriptor, until `done` or ten seconds passed.
    bool dispatchUntil(PortalGlobalHotKeyBackend& backend, const std::function<bool()>& done)
    {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        backend.dispatchPendingEvents();
        while (!done() && std::chrono::steady_clock::now() < deadline) {
            pollfd descriptor { *backend.eventDescriptor(), POLLIN, 0 };
            ::poll(&descriptor, 1, 50);
            backend.dispatchPendingEvents();
        }
        return done();
    }

    std::vector<std::uint32_t> presses;
};

}

TEST(PortalGlobalHotKeyBackend, TheTriggerIsInThePortalsWords)
{
    struct Case {
        const char* name;
        std::uint32_t keyCode;
        std::uint32_t modifiers;
        std::optional<std::string> trigger;
    };
    const std::vector<Case> cases {
        { "a digit", key4, control | shift, "CTRL+SHIFT+4" },
        { "a letter with every modifier", keyA, command | option | shift | control, "CTRL+ALT+SHIFT+LOGO+a" },
        { "space", keySpace, command, "LOGO+space" },
        { "a key with no position", 0xFFFF, control, std::nullopt },
    };
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        EXPECT_EQ(PortalGlobalHotKeyBackend::preferredTrigger(testCase.keyCode, testCase.modifiers), testCase.trigger);
    }
}

TEST_F(PortalGlobalHotKeyBackendTest, BindsTheShortcutsHeldWithTheirDescriptionsAndTurnsActivationsIntoPresses)
{
    ScriptedDesktopPortal portal(bus.address(), { .offersGlobalShortcuts = true });
    EXPECT_TRUE(PortalGlobalHotKeyBackend::isOffered(bus.address()));
    auto backend = makeBackend();
    ASSERT_TRUE(backend->isAvailable());
    EXPECT_EQ(backend->registerHotKey(1, key4, control | shift, true), 0);
    EXPECT_EQ(backend->registerHotKey(2, key5, control | shift, true), 0);
    // Only Shift and Option, as on every desktop we know.
    EXPECT_EQ(backend->registerHotKey(3, keyA, shift, true), X11GlobalHotKeyBackend::shiftOrOptionOnlyStatus);
    ASSERT_TRUE(dispatchUntil(*backend, [&] { return backend->boundTriggers().size() == 2; }));
    // Both registrations went into one binding.
    const std::vector<std::vector<Bound>> bindings { { { "kestrovane-1", "Capture area", "CTRL+SHIFT+4" }, { "kestrovane-2", "Show toolbar", "CTRL+SHIFT+5" } } };
    EXPECT_EQ(portal.observed().shortcutBindings, bindings);
    EXPECT_EQ(backend->boundTriggers().at(1), "CTRL+SHIFT+4");
    // What the application tells a person of a shortcut: the trigger the desktop bound, none for one it refused.
    EXPECT_EQ(backend->boundTrigger(1), "CTRL+SHIFT+4");
    EXPECT_EQ(backend->boundTrigger(3), std::nullopt);

    portal.activateShortcut("kestrovane-2");
    ASSERT_TRUE(dispatchUntil(*backend, [&] { return !presses.empty(); }));
    EXPECT_EQ(presses, (std::vector<std::uint32_t> { 2 }));

    // The same shortcut registered again binds nothing anew: a desktop may ask the user at each binding.
    backend->unregisterHotKey(1);
    EXPECT_EQ(backend->registerHotKey(1, key4, control | shift, true), 0);
    presses.clear();
    portal.activateShortcut("kestrovane-1");
    ASSERT_TRUE(dispatchUntil(*backend, [&] { return !presses.empty(); }));
    EXPECT_EQ(portal.observed().shortcutBindings.size(), 1u);

    // A changed set is bound in a session of its own; the old one's shortcuts press nothing.
    backend->unregisterHotKey(2);
    ASSERT_TRUE(dispatchUntil(*backend, [&] { return portal.observed().shortcutBindings.size() == 2 && backend->boundTriggers().size() == 1; }));
    EXPECT_EQ(portal.observed().shortcutBindings.back(), (std::vector<Bound> { { "kestrovane-1", "Capture area", "CTRL+SHIFT+4" } }));
    EXPECT_EQ(backend->boundTrigger(2), std::nullopt);
    EXPECT_EQ(portal.openSessions(), 1);
    presses.clear();
    portal.activateShortcut("kestrovane-2");
    portal.activateShortcut("kestrovane-1");
    ASSERT_TRUE(dispatchUntil(*backend, [&] { return !presses.empty(); }));
    EXPECT_EQ(presses, (std::vector<std::uint32_t> { 1 }));
}

TEST_F(PortalGlobalHotKeyBackendTest, WithoutTheInterfaceEveryRegistrationFailsWithItsOwnStatus)
{
    ScriptedDesktopPortal portal(bus.address(), {});
    EXPECT_FALSE(PortalGlobalHotKeyBackend::isOffered(bus.address()));
    auto backend = makeBackend();
    EXPECT_FALSE(backend->isAvailable());
    EXPECT_EQ(backend->eventDescriptor(), std::nullopt);
    EXPECT_EQ(backend->registerHotKey(1, key4, control | shift, true), PortalGlobalHotKeyBackend::portalUnavailableStatus);
    EXPECT_TRUE(portal.observed().shortcutBindings.empty());
}

}
