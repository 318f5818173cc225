#include "platform/time/Iso8601.h"

#include <gtest/gtest.h>

namespace iso8601Tests {

using namespace kestrovane;
using namespace std::chrono;

namespace {

// 2025-01-31T09:05:07Z
constexpr seconds referenceSeconds { 1738314307 };

Iso8601::Instant at(seconds whole, nanoseconds extra = nanoseconds(0))
{
    return Iso8601::Instant(duration_cast<Iso8601::Instant::duration>(whole + extra));
}

}

TEST(Iso8601, WritesUtcWithExactlyThreeTruncatedFractionDigits)
{
    struct Case {
        const char* name;
        Iso8601::Instant instant;
        const char* text;
    };
    const Case cases[] = {
        { "quarter second", at(referenceSeconds, milliseconds(250)), "2025-01-31T09:05:07.250Z" },
        { "whole second keeps three zeros", at(referenceSeconds), "2025-01-31T09:05:07.000Z" },
        { "truncated, never rounded up", at(referenceSeconds, microseconds(999600)), "2025-01-31T09:05:07.999Z" },
        { "epoch", at(seconds(0)), "1970-01-01T00:00:00.000Z" },
        { "before the epoch floors toward the past", at(seconds(-1), milliseconds(500)), "1969-12-31T23:59:59.500Z" },
    };
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        EXPECT_EQ(Iso8601::string(testCase.instant, Iso8601::Fraction::milliseconds), testCase.text);
    }
    EXPECT_EQ(Iso8601::string(at(referenceSeconds, milliseconds(999)), Iso8601::Fraction::none), "2025-01-31T09:05:07Z");
}

TEST(Iso8601, ReadsZuluAndOffsetsAsTheSameInstant)
{
    struct Case {
        const char* name;
        const char* text;
        Iso8601::Instant instant;
    };
    const Case cases[] = {
        { "Zulu", "2025-01-31T09:05:07.250Z", at(referenceSeconds, milliseconds(250)) },
        { "positive offset", "2025-01-31T11:05:07.250+02:00", at(referenceSeconds, milliseconds(250)) },
        { "negative offset across midnight", "2025-01-30T23:35:07.250-09:30", at(referenceSeconds, milliseconds(250)) },
        { "one fraction digit", "2025-01-31T09:05:07.5Z", at(referenceSeconds, milliseconds(500)) },
        { "six fraction digits", "2025-01-31T09:05:07.123456Z", at(referenceSeconds, microseconds(123456)) },
        { "leap day", "2024-02-29T00:00:00.000Z", at(seconds(1709164800)) },
    };
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        EXPECT_EQ(Iso8601::instant(testCase.text, Iso8601::Fraction::milliseconds), testCase.instant);
    }
    EXPECT_EQ(Iso8601::instant("2025-01-31T09:05:07Z", Iso8601::Fraction::none), at(referenceSeconds));
}

TEST(Iso8601, RefusesEveryOtherLayout)
{
    const char* texts[] = {
        "",
        "2025-01-31T09:05:07.250", // no zone designator
        "2025-01-31T09:05:07Z", // no fraction
        "2025-01-31T09:05:07.Z", // empty fraction
        "2025-01-31T09:05:07.250+0200", // offset without colon
        "2025-01-31T09:05:07.250z",
        "2025-01-31 09:05:07.250Z",
        "2025/01/31T09:05:07.250Z",
        "25-01-31T09:05:07.250Z",
        "2025-1-31T09:05:07.250Z",
        "2025-02-30T09:05:07.250Z", // no such day
        "2023-02-29T09:05:07.250Z", // not a leap year
        "2025-13-01T09:05:07.250Z",
        "2025-01-31T24:00:00.000Z",
        "2025-01-31T09:60:00.000Z",
        "2025-01-31T09:05:07.250Z ", // trailing space
        "2025-01-31T09:05:07.250+24:00",
    };
    for (const char* text : texts) {
        SCOPED_TRACE(text);
        EXPECT_EQ(Iso8601::instant(text, Iso8601::Fraction::milliseconds), std::nullopt);
    }
    EXPECT_EQ(Iso8601::instant("2025-01-31T09:05:07.250Z", Iso8601::Fraction::none), std::nullopt);
}

TEST(Iso8601, WrittenTextReadsBackToTheTruncatedInstant)
{
    auto instant = at(referenceSeconds, nanoseconds(123456789));
    auto text = Iso8601::string(instant, Iso8601::Fraction::milliseconds);
    EXPECT_EQ(Iso8601::instant(text, Iso8601::Fraction::milliseconds), at(referenceSeconds, milliseconds(123)));
}

TEST(Iso8601, CoversYearsOneToNineThousandNineHundredNinetyNine)
{
    auto first = Iso8601::instant("0001-01-01T00:00:00Z", Iso8601::Fraction::none);
    auto last = Iso8601::instant("9999-12-31T23:59:59Z", Iso8601::Fraction::none);
    ASSERT_TRUE(first && last);
    EXPECT_EQ(Iso8601::string(*first, Iso8601::Fraction::none), "0001-01-01T00:00:00Z");
    EXPECT_EQ(Iso8601::string(*last, Iso8601::Fraction::none), "9999-12-31T23:59:59Z");
    EXPECT_TRUE(Iso8601::isRepresentable(*first));
    EXPECT_TRUE(Iso8601::isRepresentable(*last));
    EXPECT_FALSE(Iso8601::isRepresentable(Iso8601::latest() + microseconds(1)));
    EXPECT_FALSE(Iso8601::isRepresentable(Iso8601::earliest() - microseconds(1)));
    EXPECT_EQ(Iso8601::instant("0000-01-01T00:00:00Z", Iso8601::Fraction::none), std::nullopt);
}

}
