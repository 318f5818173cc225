#pragma once

#include "platform/error/Error.h"

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string_view>

// Shared by the fuzz targets: what counts as a finding, and how the bytes are seen.
namespace kestrovane::fuzz {

inline std::string_view text(const std::uint8_t* data, std::size_t size)
{
    return { reinterpret_cast<const char*>(data), size };
}

// A promise of the code that this input broke. The process stops: libFuzzer then keeps the input as
// a crash, and the corpus replay test fails on it.
inline void require(bool holds, std::string_view promise)
{
    if (holds)
        return;
    std::fprintf(stderr, "Broken promise: %.*s\n", static_cast<int>(promise.size()), promise.data());
    std::abort();
}

// What read() gives, or none when it refused the input with the typed error readers fail with.
// Every other exception escapes on purpose: a reader that throws anything else is a finding.
template<typename Read>
auto readOrNothing(Read&& read) -> std::optional<decltype(read())>
{
    try {
        return read();
    } catch (const Error&) {
        return std::nullopt;
    }
}

}
