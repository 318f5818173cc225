#include "platform/time/Iso8601.h"

#include <cstdio>
#include <ctime>

namespace kestrovane::Iso8601 {

namespace {

using std::chrono::floor;
using std::chrono::milliseconds;
using std::chrono::nanoseconds;
using std::chrono::seconds;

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

bool isLeapYear(int year)
{
    return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
}

int daysInMonth(int year, int month)
{
    static constexpr int days[] = { 31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31 };
    return month == 2 && isLeapYear(year) ? 29 : days[month - 1];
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

std::string string(Instant instant, Fraction fraction)
{
    auto wholeSeconds = floor<seconds>(instant);
    auto millisecondPart = floor<milliseconds>(instant - wholeSeconds).count();
    std::time_t time = static_cast<std::time_t>(wholeSeconds.time_since_epoch().count());
    std::tm parts {};
    gmtime_r(&time, &parts);

    char text[64];
    int length = std::snprintf(text, sizeof text, "%04d-%02d-%02dT%02d:%02d:%02d", parts.tm_year + 1900, parts.tm_mon + 1,
        parts.tm_mday, parts.tm_hour, parts.tm_min, parts.tm_sec);
    std::string result(text, static_cast<std::size_t>(length));
    if (fraction == Fraction::milliseconds) {
        std::snprintf(text, sizeof text, ".%03d", static_cast<int>(millisecondPart));
        result += text;
    }
    return result + "Z";
}

std::optional<Instant> instant(std::string_view text, Fraction fraction)
{
    // yyyy-MM-ddTHH:mm:ss is 19 characters in fixed places.
    auto year = digits(text, 0, 4);
    auto month = digits(text, 5, 2);
    auto day = digits(text, 8, 2);
    auto hour = digits(text, 11, 2);
    auto minute = digits(text, 14, 2);
    auto second = digits(text, 17, 2);
    if (!year || !month || !day || !hour || !minute || !second || !hasSeparator(text, 4, '-')
        || !hasSeparator(text, 7, '-') || !hasSeparator(text, 10, 'T') || !hasSeparator(text, 13, ':')
        || !hasSeparator(text, 16, ':'))
        return std::nullopt;
    if (*month < 1 || *month > 12 || *day < 1 || *day > daysInMonth(*year, *month) || *hour > 23 || *minute > 59
        || *second > 59)
        return std::nullopt;

    std::size_t position = 19;
    nanoseconds fractionalPart { 0 };
    if (fraction == Fraction::milliseconds) {
        if (!hasSeparator(text, position, '.'))
            return std::nullopt;
        ++position;
        std::size_t first = position;
        long long scale = 100'000'000;
        while (position < text.size() && text[position] >= '0' && text[position] <= '9') {
            // Digits past nanoseconds cannot change the instant we hold.
            fractionalPart += nanoseconds((text[position] - '0') * scale);
            scale /= 10;
            ++position;
        }
        if (position == first)
            return std::nullopt;
    }
    auto offset = zoneOffset(text.substr(position));
    if (!offset)
        return std::nullopt;

    std::tm parts {};
    parts.tm_year = *year - 1900;
    parts.tm_mon = *month - 1;
    parts.tm_mday = *day;
    parts.tm_hour = *hour;
    parts.tm_min = *minute;
    parts.tm_sec = *second;
    std::time_t time = timegm(&parts);
    return Instant(std::chrono::duration_cast<Instant::duration>(seconds(time) - *offset + fractionalPart));
}

}
