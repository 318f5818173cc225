#pragma once

#include "platform/crypto/Sha256.h"

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace kestrovane {

// Ed25519 over the exact bytes given (no pre-hash), through OpenSSL. Keys are PEM text: a public key
// as "PUBLIC KEY", a private one as "PRIVATE KEY" (what `openssl genpkey -algorithm ed25519` writes).
namespace Ed25519 {

inline constexpr std::size_t signatureSize = 64;

// Whether the signature over the message verifies with the key. A key that is not a PEM Ed25519 public
// key, or a signature of the wrong length, verifies nothing.
bool verify(std::string_view publicKeyPem, std::span<const std::uint8_t> message, std::span<const std::uint8_t> signature);

// Signs with a PEM private key; throws CryptoError for a key that is not an Ed25519 private key.
std::vector<std::uint8_t> sign(std::string_view privateKeyPem, std::span<const std::uint8_t> message);

struct KeyPair {
    std::string privateKeyPem;
    std::string publicKeyPem;
};
// A fresh key pair; throws CryptoError when none can be made.
KeyPair generateKeyPair();

}

}
