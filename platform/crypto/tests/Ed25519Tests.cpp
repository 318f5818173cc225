#include "platform/crypto/Ed25519.h"

#include <gtest/gtest.h>

namespace ed25519Tests {

using namespace kestrovane;

namespace {

std::span<const std::uint8_t> bytes(std::string_view text)
{
    return { reinterpret_cast<const std::uint8_t*>(text.data()), text.size() };
}

}

// RFC 8032, section 7.1, test 2: the one-byte message 0x72.
TEST(Ed25519, VerifiesTheStandardVector)
{
    const std::string publicKey = "-----BEGIN PUBLIC KEY-----\n"
                                  "MCowBQYDK2VwAyEAPUAXw+hDiVqStwqnTRt+vJyYLM8uxJaMwM1V8Sr0Zgw=\n"
                                  "-----END PUBLIC KEY-----\n";
    const std::vector<std::uint8_t> message { 0x72 };
    const std::vector<std::uint8_t> signature { 0x92, 0xa0, 0x09, 0xa9, 0xf0, 0xd4, 0xca, 0xb8, 0x72, 0x0e, 0x82, 0x0b,
        0x5f, 0x64, 0x25, 0x40, 0xa2, 0xb2, 0x7b, 0x54, 0x16, 0x50, 0x3f, 0x8f, 0xb3, 0x76, 0x22, 0x23, 0xeb, 0xdb, 0x69,
        0xda, 0x08, 0x5a, 0xc1, 0xe4, 0x3e, 0x15, 0x99, 0x6e, 0x45, 0x8f, 0x36, 0x13, 0xd0, 0xf1, 0x1d, 0x8c, 0x38, 0x7b,
        0x2e, 0xae, 0xb4, 0x30, 0x2a, 0xee, 0xb0, 0x0d, 0x29, 0x16, 0x12, 0xbb, 0x0c, 0x00 };
    EXPECT_TRUE(Ed25519::verify(publicKey, message, signature));
    auto altered = signature;
    altered[10] ^= 1;
    EXPECT_FALSE(Ed25519::verify(publicKey, message, altered));
}

TEST(Ed25519, SignsWhatOnlyItsOwnKeyVerifies)
{
    auto pair = Ed25519::generateKeyPair();
    auto other = Ed25519::generateKeyPair();
    auto signature = Ed25519::sign(pair.privateKeyPem, bytes("manifest bytes"));
    ASSERT_EQ(signature.size(), Ed25519::signatureSize);

    struct Case {
        const char* name;
        std::string key;
        std::string message;
        std::vector<std::uint8_t> signature;
        bool verifies;
    };
    auto shortened = signature;
    shortened.pop_back();
    const std::vector<Case> cases {
        { "its own key", pair.publicKeyPem, "manifest bytes", signature, true },
        { "another key", other.publicKeyPem, "manifest bytes", signature, false },
        { "other bytes", pair.publicKeyPem, "manifest bytes!", signature, false },
        { "a short signature", pair.publicKeyPem, "manifest bytes", shortened, false },
        { "a private key in place of the public one", pair.privateKeyPem, "manifest bytes", signature, false },
        { "no key", "", "manifest bytes", signature, false },
        { "text that is no key", "-----BEGIN PUBLIC KEY-----\nAAAA\n-----END PUBLIC KEY-----\n", "manifest bytes",
            signature, false },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(Ed25519::verify(c.key, bytes(c.message), c.signature), c.verifies);
    }
}

TEST(Ed25519, RefusesToSignWithAnythingButAPrivateKey)
{
    auto pair = Ed25519::generateKeyPair();
    EXPECT_THROW(Ed25519::sign(pair.publicKeyPem, bytes("x")), CryptoError);
    EXPECT_THROW(Ed25519::sign("", bytes("x")), CryptoError);
}

}
