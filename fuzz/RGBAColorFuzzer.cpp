#include "app/model/coding/RGBAColor.h"
#include "fuzz/FuzzCheck.h"
#include "platform/json/JsonParsing.h"

#include <nlohmann/json.hpp>

using namespace kestrovane;

// Colours typed as hexadecimal text and colours read from project files.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string_view input = fuzz::text(data, size);
    if (auto colour = RGBAColor::fromHex(input)) {
        fuzz::require(RGBAColor::fromHex(colour->hexString()) == colour, "a hexadecimal colour reads back as written");
        auto hsb = colour->hsb();
        auto back = RGBAColor::fromHSB(hsb, colour->a);
        fuzz::require(RGBAColor::fromHex(back.hexString()) == colour, "a colour keeps its hexadecimal text through hue, saturation and brightness");
    }

    auto colour = fuzz::readOrNothing([&] { return RGBAColor::decode(parseJson(input)); });
    if (!colour)
        return 0;
    fuzz::require(*colour == colour->normalized(), "a colour reads normalised");
    fuzz::require(RGBAColor::decode(RGBAColor::encode(*colour)) == *colour, "a colour reads back as written");
    return 0;
}
