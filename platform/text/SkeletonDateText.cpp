#include "platform/text/SkeletonDateText.h"

#include <unicode/dtptngen.h>
#include <unicode/locid.h>
#include <unicode/smpdtfmt.h>
#include <unicode/timezone.h>

#include <cmath>
#include <ctime>
#include <memory>

namespace kestrovane {

namespace {

icu::Locale locale(std::string_view name)
{
    if (name.empty())
        return icu::Locale::getDefault();
    // "de_DE.UTF-8@euro" names the locale "de_DE"; ICU reads the rest as keywords.
    const auto end = name.find_first_of(".@");
    return icu::Locale::createCanonical(std::string(name.substr(0, end)).c_str());
}

std::string utcText(double secondsSince1970)
{
    const auto seconds = static_cast<std::time_t>(std::floor(secondsSince1970));
    std::tm fields {};
    char text[32] = {};
    if (!::gmtime_r(&seconds, &fields) || std::strftime(text, sizeof text, "%Y-%m-%dT%H:%M:%SZ", &fields) == 0)
        return {};
    return text;
}

}

std::string SkeletonDateText::format(double secondsSince1970, std::string_view skeleton, std::string_view localeName, std::string_view timeZone)
{
    if (!std::isfinite(secondsSince1970))
        return {};
    UErrorCode status = U_ZERO_ERROR;
    const auto where = locale(localeName);
    std::unique_ptr<icu::DateTimePatternGenerator> generator(icu::DateTimePatternGenerator::createInstance(where, status));
    if (U_FAILURE(status))
        return utcText(secondsSince1970);
    const auto pattern = generator->getBestPattern(icu::UnicodeString::fromUTF8(std::string(skeleton)), status);
    icu::SimpleDateFormat formatter(pattern, where, status);
    if (U_FAILURE(status))
        return utcText(secondsSince1970);
    if (!timeZone.empty())
        formatter.adoptTimeZone(icu::TimeZone::createTimeZone(icu::UnicodeString::fromUTF8(std::string(timeZone))));
    icu::UnicodeString text;
    formatter.format(secondsSince1970 * 1000.0, text);
    std::string utf8;
    return text.toUTF8String(utf8);
}

}
