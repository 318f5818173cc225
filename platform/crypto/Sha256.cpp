#include "platform/crypto/Sha256.h"

#include <cerrno>
#include <cstring>
#include <openssl/evp.h>
#include <unistd.h>
#include <vector>

namespace kestrovane {

namespace {

// Fetched once for the process: fetching the implementation anew for every digest, as initialising
// with EVP_sha256() does, costs more than hashing a small file. Never freed, as digests may be made
// until the process exits.
const EVP_MD* sha256Algorithm()
{
    static EVP_MD* const algorithm = EVP_MD_fetch(nullptr, "SHA256", nullptr);
    return algorithm;
}

}

struct Sha256::Context {
    EVP_MD_CTX* evp = nullptr;
    ~Context() { EVP_MD_CTX_free(evp); }
};

Sha256::Sha256()
    : m_context(std::make_unique<Context>())
{
    m_context->evp = EVP_MD_CTX_new();
    const EVP_MD* algorithm = sha256Algorithm();
    if (!algorithm || !m_context->evp || EVP_DigestInit_ex(m_context->evp, algorithm, nullptr) != 1)
        throw CryptoError("crypto.unavailable", "SHA-256 is not available.");
}

Sha256::~Sha256() = default;

void Sha256::update(std::span<const std::uint8_t> bytes)
{
    if (m_finished)
        throw CryptoError("crypto.finished", "The digest was already finished.");
    if (!bytes.empty() && EVP_DigestUpdate(m_context->evp, bytes.data(), bytes.size()) != 1)
        throw CryptoError("crypto.failed", "SHA-256 could not process the data.");
}

void Sha256::update(std::string_view text)
{
    update(std::span(reinterpret_cast<const std::uint8_t*>(text.data()), text.size()));
}

Sha256Digest Sha256::finish()
{
    if (m_finished)
        throw CryptoError("crypto.finished", "The digest was already finished.");
    m_finished = true;
    Sha256Digest digest {};
    unsigned int length = 0;
    if (EVP_DigestFinal_ex(m_context->evp, digest.data(), &length) != 1 || length != digest.size())
        throw CryptoError("crypto.failed", "SHA-256 could not finish the digest.");
    return digest;
}

Sha256Digest Sha256::hash(std::span<const std::uint8_t> bytes)
{
    Sha256 sha;
    sha.update(bytes);
    return sha.finish();
}

Sha256Digest Sha256::hash(std::string_view text)
{
    Sha256 sha;
    sha.update(text);
    return sha.finish();
}

Sha256Digest Sha256::hashFileDescriptor(int fd)
{
    Sha256 sha;
    std::vector<std::uint8_t> buffer(1 << 16);
    for (;;) {
        ssize_t count = ::read(fd, buffer.data(), buffer.size());
        if (count < 0) {
            if (errno == EINTR)
                continue;
            throw CryptoError("crypto.readFailed", std::string("The file could not be read: ") + std::strerror(errno),
                { { "errno", std::to_string(errno) } });
        }
        if (count == 0)
            break;
        sha.update(std::span(buffer.data(), static_cast<std::size_t>(count)));
    }
    return sha.finish();
}

std::string hexString(std::span<const std::uint8_t> bytes)
{
    static constexpr char digits[] = "0123456789abcdef";
    std::string text;
    text.reserve(bytes.size() * 2);
    for (auto byte : bytes) {
        text += digits[byte >> 4];
        text += digits[byte & 0x0f];
    }
    return text;
}

}
