#pragma once

#include <cstdint>

namespace kestrovane {

// The atomic rename modes a mounted file system offers: `exclusive` is renameat2 with
// RENAME_NOREPLACE, `swap` with RENAME_EXCHANGE. The raw values are fixed (1 and 2).
struct AtomicRenameCapabilities {
    enum Member : std::uint8_t {
        exclusive = 1,
        swap = 2,
    };

    std::uint8_t rawValue = 0;

    static constexpr AtomicRenameCapabilities none() { return {}; }
    static constexpr AtomicRenameCapabilities all() { return { exclusive | swap }; }

    constexpr bool contains(Member member) const { return (rawValue & member) == member; }
    constexpr void insert(Member member) { rawValue = static_cast<std::uint8_t>(rawValue | member); }
    constexpr bool isEmpty() const { return rawValue == 0; }

    bool operator==(const AtomicRenameCapabilities&) const = default;
};

}
