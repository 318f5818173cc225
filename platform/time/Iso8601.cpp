#include "platform/time/Iso8601.h"

#include <cmath>
#include <cstdint>
#include <cstdio>

namespace kestrovane::Iso8601 {

namespace {

using namespace std::chrono;

// Reads exactly count decimal digits at position; nothing on any other character.
std::optional<int> digits(std::string_view text, std::size_t position, std::size_t count)
{
    if (position + count > text.size())
        return std::nullopt;
    int value = 0;
    for (std::size_t index = position; index < position + count; ++index) {
        char character = text[index];
        if (character < '0' || character > '9')
            return std::nullopt;
        value = value * 10 + (character - '0');
    }
    return value;
}

bool hasSeparator(std::string_view text, std::size_t position, char separator)
{
    return position < text.size() && text[position] == separator;
}

// The zone designator at the end of text: "Z" or "+HH:MM"/"-HH:MM"; the offset east of UTC.
std::optional<seconds> zoneOffset(std::string_view zone)
{
    if (zone == "Z")
        return seconds(0);
    if (zone.size() != 6 || (zone[0] != '+' && zone[0] != '-') || zone[3] != ':')
        return std::nullopt;
    auto hours = digits(zone, 1, 2);
    auto minutes = digits(zone, 4, 2);
    if (!hours || !minutes || *hours > 23 || *minutes > 59)
        return std::nullopt;
    seconds offset { *hours * 3600 + *minutes * 60 };
    return zone[0] == '-' ? -offset : offset;
}

}

Instant earliest()
{
    return Instant(sys_days(year(1) / January / 1));
}

Instant latest()
{
    return Instant(sys_days(year(10000) / January / 1)) - microseconds(1);
}

bool isRepresentable(Instant instant)
{
    return instant >= earliest() && instant <= latest();
}

std::string string(Instant instant, Fraction fraction)
{
    auto day = floor<days>(instant);
    year_month_day date(day);
    hh_mm_ss time(floor<milliseconds>(instant - day));
    char text[64];
    int length = std::snprintf(text, sizeof text, "%04d-%02u-%02uT%02d:%02d:%02d", static_cast<int>(date.year()),
        static_cast<unsigned>(date.month()), static_cast<unsigned>(date.day()), static_cast<int>(time.hours().count()),
        static_cast<int>(time.minutes().count()), static_cast<int>(time.seconds().count()));
    std::string result(text, static_cast<std::size_t>(length));
    if (fraction == Fraction::milliseconds) {
        std::snprintf(text, sizeof text, ".%03d", static_cast<int>(time.subseconds().count()));
        result += text;
    }
    return result + "Z";
}

std::optional<Instant> instant(std::string_view text, Fraction fraction)
{
    // yyyy-MM-ddTHH:mm:ss is 19 characters in fixed places.
    auto yearValue = digits(text, 0, 4);
    auto monthValue = digits(text, 5, 2);
    auto dayValue = digits(text, 8, 2);
    auto hour = digits(text, 11, 2);
    auto minute = digits(text, 14, 2);
    auto second = digits(text, 17, 2);
    if (!yearValue || !monthValue || !dayValue || !hour || !minute || !second || !hasSeparator(text, 4, '-')
        || !hasSeparator(text, 7, '-') || !hasSeparator(text, 10, 'T') || !hasSeparator(text, 13, ':')
        || !hasSeparator(text, 16, ':'))
        return std::nullopt;
    year_month_day date { year(*yearValue), month(static_cast<unsigned>(*monthValue)), day(static_cast<unsigned>(*dayValue)) };
    if (*yearValue < 1 || !date.ok() || *hour > 23 || *minute > 59 || *second > 59)
        return std::nullopt;

    std::size_t position = 19;
    microseconds fractionalPart { 0 };
    if (fraction == Fraction::milliseconds) {
        if (!hasSeparator(text, position, '.'))
            return std::nullopt;
        ++position;
        std::size_t first = position;
        long long scale = 100'000;
        while (position < text.size() && text[position] >= '0' && text[position] <= '9') {
            // Digits past microseconds cannot change the instant we hold.
            fractionalPart += microseconds((text[position] - '0') * scale);
            scale /= 10;
            ++position;
        }
        if (position == first)
            return std::nullopt;
    }
    auto offset = zoneOffset(text.substr(position));
    if (!offset)
        return std::nullopt;
    Instant result = Instant(sys_days(date)) + hours(*hour) + minutes(*minute) + seconds(*second) + fractionalPart - *offset;
    // An offset moves the first and last days of the range out of it, to an instant no four-digit
    // year can write back.
    if (!isRepresentable(result))
        return std::nullopt;
    return result;
}

Instant now()
{
    return floor<microseconds>(system_clock::now());
}

namespace {
constexpr double referenceDateUnixSeconds = 978307200;
}

double referenceDateSeconds(Instant instant)
{
    return static_cast<double>(instant.time_since_epoch().count()) / 1e6 - referenceDateUnixSeconds;
}

Instant instantFromReferenceDateSeconds(double seconds)
{
    return Instant(microseconds(static_cast<std::int64_t>(std::llround((seconds + referenceDateUnixSeconds) * 1e6))));
}

}
