#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

namespace kestrovane::test {

// Where xdg-desktop-portal-wlr 0.7.0 (Debian 12) keeps what its ScreenCast interface offers: the state it
// passes to sd_bus_add_object_vtable for that interface holds, from byte 0xb8 on, three uint32_t: the
// source types (1: monitor), the cursor modes (3: hidden|embedded) and the portal's version (4). From
// version 3 on, the backend wants a GPU buffer format of the compositor before it casts; at version 2 it
// casts shared-memory frames. The preload in WlrPortalSharedMemoryPreload.cpp lowers that one field
// around the check, and only where the state reads exactly so: another build of the backend lays its
// state out otherwise, and nothing of it is touched.
struct WlrPortalStateLayout {
    static constexpr const char* screenCastInterface = "org.freedesktop.impl.portal.ScreenCast";
    static constexpr std::size_t offset = 0xb8;
    static constexpr std::uint32_t sourceTypes = 1;
    static constexpr std::uint32_t cursorModes = 3;
    static constexpr std::uint32_t version = 4;
    // The version at which the backend casts shared-memory frames.
    static constexpr std::uint32_t sharedMemoryVersion = 2;
    // What the preload writes to the backend's standard error once it saw the state: that it will lower
    // the version, or that this state is not laid out as it knows (the three values follow).
    static constexpr const char* armedNotice = "Test preload: the ScreenCast state reads 1, 3, 4 at byte 0xb8; its version reads 2 around the format check";
    static constexpr const char* unknownLayoutNotice = "Test preload: the ScreenCast state does not read 1, 3, 4 at byte 0xb8; nothing of it is changed";

    // The three fields of a state, as they read.
    struct Fields {
        std::uint32_t sourceTypes;
        std::uint32_t cursorModes;
        std::uint32_t version;
    };
    static Fields read(const void* state)
    {
        Fields fields {};
        std::memcpy(&fields, static_cast<const unsigned char*>(state) + offset, sizeof fields);
        return fields;
    }
    static bool matches(const void* state)
    {
        if (!state)
            return false;
        const auto fields = read(state);
        return fields.sourceTypes == sourceTypes && fields.cursorModes == cursorModes && fields.version == version;
    }
    static std::uint32_t* versionField(void* state)
    {
        return reinterpret_cast<std::uint32_t*>(static_cast<unsigned char*>(state) + offset + 2 * sizeof(std::uint32_t));
    }
};

}
