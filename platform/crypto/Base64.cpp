#include "platform/crypto/Base64.h"

#include <openssl/evp.h>

#include <algorithm>
#include <array>

namespace kestrovane {

namespace {

// OpenSSL's block coders take an int length: long inputs go through in slices of whole groups, so
// each slice's text joins the next one's without padding in between.
constexpr std::size_t groupsPerSlice = 1 << 14;
constexpr std::size_t bytesPerSlice = groupsPerSlice * 3;
constexpr std::size_t charactersPerSlice = groupsPerSlice * 4;

bool isAlphabetCharacter(char c)
{
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '+' || c == '/';
}

// How many '=' close the text, when the text is well formed: a length in whole groups, only alphabet
// characters, and at most two '=' at the very end. OpenSSL's decoder is laxer (it skips white space
// around the text, ignores trailing '-', and reads '=' anywhere as zero bits), so this check comes first.
std::optional<std::size_t> paddingOfWellFormedText(std::string_view text)
{
    if (text.size() % 4 != 0)
        return std::nullopt;
    std::size_t padding = 0;
    while (padding < 2 && padding < text.size() && text[text.size() - 1 - padding] == '=')
        ++padding;
    if (!std::all_of(text.begin(), text.end() - static_cast<std::ptrdiff_t>(padding), isAlphabetCharacter))
        return std::nullopt;
    return padding;
}

// Decodes whole groups of alphabet characters, appending their bytes.
bool decodeGroups(std::string_view text, std::vector<std::uint8_t>& bytes)
{
    for (std::size_t start = 0; start < text.size(); start += charactersPerSlice) {
        auto slice = text.substr(start, charactersPerSlice);
        auto offset = bytes.size();
        bytes.resize(offset + slice.size() / 4 * 3);
        int written = EVP_DecodeBlock(bytes.data() + offset, reinterpret_cast<const unsigned char*>(slice.data()), static_cast<int>(slice.size()));
        if (written < 0 || static_cast<std::size_t>(written) != bytes.size() - offset)
            return false;
    }
    return true;
}

}

std::string base64Encode(std::span<const std::uint8_t> bytes)
{
    // EVP_EncodeBlock ends its text with a NUL, which takes one place more than the text itself.
    std::string text((bytes.size() + 2) / 3 * 4 + 1, '\0');
    std::size_t length = 0;
    for (std::size_t start = 0; start < bytes.size(); start += bytesPerSlice) {
        auto slice = bytes.subspan(start, std::min(bytesPerSlice, bytes.size() - start));
        auto* output = reinterpret_cast<unsigned char*>(text.data()) + length;
        length += static_cast<std::size_t>(EVP_EncodeBlock(output, slice.data(), static_cast<int>(slice.size())));
    }
    text.resize(length);
    return text;
}

std::optional<std::vector<std::uint8_t>> base64Decode(std::string_view text)
{
    auto padding = paddingOfWellFormedText(text);
    if (!padding)
        return std::nullopt;
    std::vector<std::uint8_t> bytes;
    bytes.reserve(text.size() / 4 * 3);
    if (*padding == 0)
        return decodeGroups(text, bytes) ? std::optional(std::move(bytes)) : std::nullopt;

    // The padded last group is decoded with 'A' (zero bits) in place of each '=', so the bytes that
    // the padding stands for come out as zeros in a canonical text, and are then dropped.
    auto lastGroupStart = text.size() - 4;
    std::array<char, 4> lastGroup {};
    std::copy(text.begin() + static_cast<std::ptrdiff_t>(lastGroupStart), text.end(), lastGroup.begin());
    std::fill(lastGroup.end() - static_cast<std::ptrdiff_t>(*padding), lastGroup.end(), 'A');
    if (!decodeGroups(text.substr(0, lastGroupStart), bytes) || !decodeGroups({ lastGroup.data(), lastGroup.size() }, bytes))
        return std::nullopt;
    // Canonical form only: the bits below the padding must be zero.
    if (std::any_of(bytes.end() - static_cast<std::ptrdiff_t>(*padding), bytes.end(), [](std::uint8_t byte) { return byte != 0; }))
        return std::nullopt;
    bytes.resize(bytes.size() - *padding);
    return bytes;
}

}
