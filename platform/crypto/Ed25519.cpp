#include "platform/crypto/Ed25519.h"

#include <memory>
#include <openssl/bio.h>
#include <openssl/evp.h>
#include <openssl/pem.h>

namespace kestrovane::Ed25519 {

namespace {

struct KeyFree {
    void operator()(EVP_PKEY* key) const { EVP_PKEY_free(key); }
};
struct ContextFree {
    void operator()(EVP_MD_CTX* context) const { EVP_MD_CTX_free(context); }
};
struct BioFree {
    void operator()(BIO* bio) const { BIO_free(bio); }
};
using Key = std::unique_ptr<EVP_PKEY, KeyFree>;
using Context = std::unique_ptr<EVP_MD_CTX, ContextFree>;
using Bio = std::unique_ptr<BIO, BioFree>;

Key readKey(std::string_view pem, bool isPrivate)
{
    if (pem.empty() || pem.size() > 64 * 1024)
        return nullptr;
    Bio bio(BIO_new_mem_buf(pem.data(), static_cast<int>(pem.size())));
    if (!bio)
        return nullptr;
    Key key(isPrivate ? PEM_read_bio_PrivateKey(bio.get(), nullptr, nullptr, nullptr)
                      : PEM_read_bio_PUBKEY(bio.get(), nullptr, nullptr, nullptr));
    // Another algorithm's key must not be taken for ours, whatever it would answer.
    if (key && EVP_PKEY_get_id(key.get()) != EVP_PKEY_ED25519)
        return nullptr;
    return key;
}

std::string writtenKey(EVP_PKEY* key, bool isPrivate)
{
    Bio bio(BIO_new(BIO_s_mem()));
    int written = bio ? (isPrivate ? PEM_write_bio_PrivateKey(bio.get(), key, nullptr, nullptr, 0, nullptr, nullptr)
                                   : PEM_write_bio_PUBKEY(bio.get(), key))
                      : 0;
    char* data = nullptr;
    long length = written == 1 ? BIO_get_mem_data(bio.get(), &data) : 0;
    if (length <= 0)
        throw CryptoError("crypto.failed", "The Ed25519 key could not be written.");
    return std::string(data, static_cast<std::size_t>(length));
}

}

bool verify(std::string_view publicKeyPem, std::span<const std::uint8_t> message, std::span<const std::uint8_t> signature)
{
    if (signature.size() != signatureSize)
        return false;
    auto key = readKey(publicKeyPem, false);
    Context context(EVP_MD_CTX_new());
    if (!key || !context || EVP_DigestVerifyInit(context.get(), nullptr, nullptr, nullptr, key.get()) != 1)
        return false;
    return EVP_DigestVerify(context.get(), signature.data(), signature.size(), message.data(), message.size()) == 1;
}

std::vector<std::uint8_t> sign(std::string_view privateKeyPem, std::span<const std::uint8_t> message)
{
    auto key = readKey(privateKeyPem, true);
    if (!key)
        throw CryptoError("crypto.invalidKey", "The key is not an Ed25519 private key.");
    Context context(EVP_MD_CTX_new());
    std::vector<std::uint8_t> signature(signatureSize);
    std::size_t length = signature.size();
    if (!context || EVP_DigestSignInit(context.get(), nullptr, nullptr, nullptr, key.get()) != 1
        || EVP_DigestSign(context.get(), signature.data(), &length, message.data(), message.size()) != 1
        || length != signatureSize)
        throw CryptoError("crypto.failed", "Ed25519 could not sign the data.");
    return signature;
}

KeyPair generateKeyPair()
{
    Key key(EVP_PKEY_Q_keygen(nullptr, nullptr, "ED25519"));
    if (!key)
        throw CryptoError("crypto.failed", "No Ed25519 key could be made.");
    return KeyPair { .privateKeyPem = writtenKey(key.get(), true), .publicKeyPem = writtenKey(key.get(), false) };
}

}
