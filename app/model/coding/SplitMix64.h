#pragma once

#include <cstdint>

namespace kestrovane {

// The SplitMix64 generator: a 64-bit state advanced by a fixed odd increment and mixed into each
// result. Grain, noise tiles and generated proposals draw from it so that the same seed gives the
// same pixels on every machine and in every release.
class SplitMix64 {
public:
    explicit constexpr SplitMix64(std::uint64_t state)
        : m_state(state)
    {
    }

    constexpr std::uint64_t next()
    {
        m_state += 0x9E3779B97F4A7C15ull;
        std::uint64_t z = m_state;
        z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
        z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
        return z ^ (z >> 31);
    }

    // A value in [0, 1) from the top 53 bits of the next draw.
    constexpr double nextUnit() { return static_cast<double>(next() >> 11) * 0x1.0p-53; }

    constexpr std::uint64_t state() const { return m_state; }

private:
    std::uint64_t m_state;
};

}
