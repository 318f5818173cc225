#pragma once

#include <cstddef>
#include <functional>
#include <optional>
#include <type_traits>

namespace kestrovane {

// Mixes one more value into a running hash. Doubles are hashed after adding 0.0 so that 0 and -0,
// which compare equal, hash alike.
template<typename T>
void hashCombine(std::size_t& seed, const T& value)
{
    std::size_t hash;
    if constexpr (std::is_floating_point_v<T>)
        hash = std::hash<T> {}(value + T(0));
    else
        hash = std::hash<T> {}(value);
    seed ^= hash + 0x9e3779b97f4a7c15ull + (seed << 6) + (seed >> 2);
}

template<typename T>
void hashCombine(std::size_t& seed, const std::optional<T>& value)
{
    hashCombine(seed, value.has_value());
    if (value)
        hashCombine(seed, *value);
}

}
