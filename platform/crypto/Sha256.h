#pragma once

#include "platform/error/Error.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <string_view>

namespace kestrovane {

struct CryptoError : Error {
    using Error::Error;
};

using Sha256Digest = std::array<std::uint8_t, 32>;

// Incremental SHA-256. Feed bytes with update(), then take the digest once with finish().
class Sha256 {
public:
    Sha256();
    ~Sha256();
    Sha256(const Sha256&) = delete;
    Sha256& operator=(const Sha256&) = delete;

    void update(std::span<const std::uint8_t>);
    void update(std::string_view);
    Sha256Digest finish();

    static Sha256Digest hash(std::span<const std::uint8_t>);
    static Sha256Digest hash(std::string_view);

    // Reads the descriptor from its current offset to its end. Throws CryptoError when a read fails.
    static Sha256Digest hashFileDescriptor(int fd);

private:
    struct Context;
    std::unique_ptr<Context> m_context;
    bool m_finished = false;
};

// Lower-case hexadecimal text.
std::string hexString(std::span<const std::uint8_t>);

}
