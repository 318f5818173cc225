#include "tests/support/EnvironmentPath.h"
#include "tests/support/TemporaryDirectory.h"
#include "tests/support/WlrPortalStateLayout.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <cstring>
#include <dlfcn.h>
#include <filesystem>
#include <string>
#include <vector>

namespace kestrovane::test {
namespace {

// A backend's state as the preload sees it: bytes before the three fields, the fields, and bytes after.
struct FakeState {
    alignas(8) std::array<unsigned char, WlrPortalStateLayout::offset + 64> bytes {};

    FakeState(std::uint32_t sourceTypes, std::uint32_t cursorModes, std::uint32_t version)
    {
        const std::uint32_t fields[] { sourceTypes, cursorModes, version };
        std::memcpy(bytes.data() + WlrPortalStateLayout::offset, fields, sizeof fields);
    }
    std::uint32_t version() const { return WlrPortalStateLayout::read(bytes.data()).version; }
};

// One copy of the preload of its own, loaded beside this program's libraries without standing in front of
// them: its functions are called by their addresses, and it passes each call on to the real function
// where the process has one. None of this program's libraries makes Wayland roundtrips, so the one the
// preload passes on to is none.
class LoadedPreload {
public:
    explicit LoadedPreload(const TemporaryDirectory& folder)
    {
        const auto copy = folder / "preload.so";
        std::filesystem::copy_file(environmentPath("KV_WLR_PORTAL_PRELOAD"), copy);
        m_handle = ::dlopen(copy.c_str(), RTLD_NOW | RTLD_LOCAL);
        if (!m_handle)
            return;
        m_addVtable = reinterpret_cast<AddVtable>(::dlsym(m_handle, "sd_bus_add_object_vtable"));
        m_roundtrip = reinterpret_cast<Roundtrip>(::dlsym(m_handle, "wl_display_roundtrip"));
        m_poll = reinterpret_cast<Poll>(::dlsym(m_handle, "poll"));
    }
    ~LoadedPreload()
    {
        if (m_handle)
            ::dlclose(m_handle);
    }
    LoadedPreload(const LoadedPreload&) = delete;
    LoadedPreload& operator=(const LoadedPreload&) = delete;

    bool loaded() const { return m_addVtable && m_roundtrip && m_poll; }
    // The backend registers the interface with its state; the bus is none, which the real function refuses.
    void registerInterface(const char* interface, void* state) const
    {
        m_addVtable(nullptr, nullptr, "/org/freedesktop/portal/desktop", interface, nullptr, state);
    }
    void roundtrip() const { m_roundtrip(nullptr); }
    void poll() const { m_poll(nullptr, 0, 0); }

private:
    using AddVtable = int (*)(void*, void*, const char*, const char*, const void*, void*);
    using Roundtrip = int (*)(void*);
    using Poll = int (*)(void*, unsigned long, int);
    void* m_handle = nullptr;
    AddVtable m_addVtable = nullptr;
    Roundtrip m_roundtrip = nullptr;
    Poll m_poll = nullptr;
};

TEST(WlrPortalSharedMemoryPreload, LowersTheVersionFromARoundtripToTheNextPollOnlyWhereTheStateIsLaidOutAsKnown)
{
    ASSERT_EQ(::dlsym(RTLD_DEFAULT, "wl_display_roundtrip"), nullptr) << "this test program now loads a Wayland client library";
    struct Case {
        const char* name;
        const char* interface;
        FakeState state;
        // What the version reads after a roundtrip, and after the poll that follows it.
        std::uint32_t afterRoundtrip;
        std::uint32_t afterPoll;
    };
    const char* screenCast = WlrPortalStateLayout::screenCastInterface;
    std::vector<Case> cases {
        { "the layout of xdg-desktop-portal-wlr 0.7.0", screenCast, { 1, 3, 4 }, 2, 4 },
        { "another version", screenCast, { 1, 3, 5 }, 5, 5 },
        { "other cursor modes", screenCast, { 1, 7, 4 }, 4, 4 },
        { "other source types", screenCast, { 3, 3, 4 }, 4, 4 },
        { "the fields elsewhere", screenCast, { 0, 1, 3 }, 3, 3 },
        { "the state of another interface", "org.freedesktop.impl.portal.Screenshot", { 1, 3, 4 }, 4, 4 },
    };
    for (auto& check : cases) {
        SCOPED_TRACE(check.name);
        TemporaryDirectory folder;
        LoadedPreload preload(folder);
        ASSERT_TRUE(preload.loaded()) << ::dlerror();
        preload.registerInterface(check.interface, check.state.bytes.data());
        const auto untouched = check.state.bytes;
        EXPECT_EQ(check.state.bytes, untouched) << "the state changed as its interface was registered";
        preload.roundtrip();
        EXPECT_EQ(check.state.version(), check.afterRoundtrip) << "after a roundtrip";
        preload.roundtrip();
        EXPECT_EQ(check.state.version(), check.afterRoundtrip) << "after a second roundtrip";
        preload.poll();
        EXPECT_EQ(check.state.version(), check.afterPoll) << "after the poll";
        EXPECT_EQ(check.state.bytes, untouched) << "the state is not as it was after the poll";
    }
}

}
}
