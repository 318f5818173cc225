#include "fuzz/FuzzCheck.h"
#include "platform/time/Iso8601.h"

using namespace kestrovane;

namespace {

void checkRoundTrip(std::string_view input, Iso8601::Fraction fraction)
{
    auto instant = Iso8601::instant(input, fraction);
    if (!instant)
        return;
    fuzz::require(Iso8601::isRepresentable(*instant), "a date that reads has a four-digit year");
    // Writing keeps whole milliseconds at most, so that is what reads back.
    const auto written = std::chrono::floor<std::chrono::milliseconds>(*instant);
    const auto expected = fraction == Iso8601::Fraction::none ? *instant : Iso8601::Instant(written);
    fuzz::require(Iso8601::instant(Iso8601::string(*instant, fraction), fraction) == expected, "a date reads back as written");
}

}

// Dates of project files, drafts and automation replies, in both of their forms.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string_view input = fuzz::text(data, size);
    checkRoundTrip(input, Iso8601::Fraction::none);
    checkRoundTrip(input, Iso8601::Fraction::milliseconds);
    return 0;
}
