#include "fuzz/FuzzCheck.h"
#include "platform/crypto/Base64.h"

using namespace kestrovane;

// Data values of the preferences file and fingerprints of edit drafts. The input is read both as
// text to decode and as bytes to encode.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string_view input = fuzz::text(data, size);
    if (auto bytes = base64Decode(input))
        fuzz::require(base64Encode(*bytes) == input, "only the canonical text of some bytes decodes");

    const std::span<const std::uint8_t> bytes(data, size);
    const std::string encoded = base64Encode(bytes);
    auto decoded = base64Decode(encoded);
    fuzz::require(decoded && std::equal(decoded->begin(), decoded->end(), bytes.begin(), bytes.end()), "encoded bytes decode to themselves");
    return 0;
}
