#pragma once

#include "platform/json/CodingError.h"

#include <array>
#include <compare>
#include <cstddef>
#include <cstdint>
#include <nlohmann/json_fwd.hpp>
#include <optional>
#include <string>
#include <string_view>

namespace kestrovane {

// A 128-bit identifier. New ones are random (version 4, variant 1). The text form is the canonical
// 8-4-4-4-12 hyphenated form, written in upper case and read in either case; nothing else is accepted
// (no braces, no URN prefix, no missing hyphens).
class Uuid {
public:
    using Bytes = std::array<std::uint8_t, 16>;

    // The nil identifier (all zero).
    constexpr Uuid() = default;
    explicit constexpr Uuid(const Bytes& bytes)
        : m_bytes(bytes)
    {
    }

    // From the kernel's random source; throws kestrovane::Error when it cannot be read.
    static Uuid random();
    static std::optional<Uuid> fromString(std::string_view);

    const Bytes& bytes() const { return m_bytes; }
    std::string string() const;

    // JSON form: the string; reading fails with typeMismatch for a non-string and dataCorrupted for bad text.
    static Uuid decode(const nlohmann::json&, const CodingPath& = {});
    static nlohmann::json encode(const Uuid&, const CodingPath& = {});

    auto operator<=>(const Uuid&) const = default;
    bool operator==(const Uuid&) const = default;

private:
    Bytes m_bytes {};
};

}

template<>
struct std::hash<kestrovane::Uuid> {
    std::size_t operator()(const kestrovane::Uuid&) const noexcept;
};
