#include "fuzz/FuzzCheck.h"
#include "platform/uuid/Uuid.h"

#include <algorithm>
#include <cctype>
#include <nlohmann/json.hpp>

using namespace kestrovane;

// Identifiers in project files, drafts, journals and automation requests.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string_view input = fuzz::text(data, size);
    auto identifier = Uuid::fromString(input);
    if (!identifier)
        return 0;
    std::string upper(input);
    std::transform(upper.begin(), upper.end(), upper.begin(), [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
    fuzz::require(identifier->string() == upper, "an identifier is written as read, in upper case");
    fuzz::require(Uuid::fromString(identifier->string()) == identifier, "an identifier reads back as written");
    fuzz::require(Uuid::decode(Uuid::encode(*identifier)) == *identifier, "an identifier's JSON form reads back");
    return 0;
}
