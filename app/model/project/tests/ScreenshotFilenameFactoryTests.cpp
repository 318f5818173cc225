#include "app/model/project/ScreenshotFilenameFactory.h"
#include "platform/fs/FileSystem.h"
#include "tests/support/ScopedEnvironment.h"
#include "tests/support/TemporaryDirectory.h"

#include <gtest/gtest.h>

#include <clocale>
#include <filesystem>
#include <string>

namespace screenshotFilenameFactoryTests {

using namespace kestrovane;

namespace {

// A family of four joined with U+200D: 25 bytes, one character.
const std::string family = "\xF0\x9F\x91\xA8\xE2\x80\x8D\xF0\x9F\x91\xA9\xE2\x80\x8D\xF0\x9F\x91\xA7\xE2\x80\x8D\xF0\x9F\x91\xA6";

std::string repeated(const std::string& text, int count)
{
    std::string result;
    for (int index = 0; index < count; ++index)
        result += text;
    return result;
}

}

TEST(ScreenshotFilenameFactory, SanitisesCandidates)
{
    struct Case {
        std::string text;
        std::optional<std::string> result;
    };
    const Case cases[] = {
        { "  Demo  ", "Demo" },
        { "   ", std::nullopt },
        { " \n\t ", std::nullopt },
        { "a/b:c\td", "a-b-c-d" },
        { "line\nbreak\r", "line-break" },
        { "x\xE2\x80\x8By", "x-y" },
        { "keep\xE2\x80\x8Djoiner", "keep\xE2\x80\x8Djoiner" },
        { "non\xE2\x80\x8Cjoiner", "non\xE2\x80\x8Cjoiner" },
        { family, family },
        { "bell\x07", "bell-" },
        // One hyphen per bad scalar: two stray continuation bytes, then a lone lead byte.
        { "a\x80\x80z\xC3", "a--z-" },
        { std::string(200, 'a'), std::string(180, 'a') },
        { repeated("\xE2\x82\xAC", 61), repeated("\xE2\x82\xAC", 60) },
        { std::string(179, 'a') + "\xC3\xA9", std::string(179, 'a') },
        // A joined emoji across the boundary is dropped whole.
        { std::string(170, 'a') + family, std::string(170, 'a') },
        // The cut ends in spaces, which the second trim drops.
        { std::string(178, 'a') + "  b", std::string(178, 'a') },
    };
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.text);
        EXPECT_EQ(ScreenshotFilenameFactory::sanitizedCandidate(testCase.text), testCase.result);
    }
}

TEST(ScreenshotFilenameFactory, EditableNamesAreReplacedAndCutButNeverTrimmed)
{
    struct Case {
        std::string text;
        std::string result;
    };
    const Case cases[] = {
        { "  Demo ", "  Demo " },
        { "   ", "   " },
        { "", "" },
        { "a/b:c\td\n", "a-b-c-d-" },
        { "x\xE2\x80\x8By\xE2\x80\x8Dz", "x-y\xE2\x80\x8Dz" },
        { std::string(178, 'a') + "  b", std::string(178, 'a') + "  " },
        { std::string(170, 'a') + family, std::string(170, 'a') },
    };
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.text);
        EXPECT_EQ(ScreenshotFilenameFactory::sanitizeEditableName(testCase.text), testCase.result);
    }
}

TEST(ScreenshotFilenameFactory, TruncationKeepsWholeCharactersWithinOneHundredEightyBytes)
{
    struct Case {
        std::string text;
        std::string result;
    };
    const Case cases[] = {
        { "short", "short" },
        { std::string(180, 'a'), std::string(180, 'a') },
        { std::string(181, 'a'), std::string(180, 'a') },
        { repeated("\xE2\x82\xAC", 61), repeated("\xE2\x82\xAC", 60) },
        { std::string(156, 'a') + family, std::string(156, 'a') },
        { std::string(155, 'a') + family, std::string(155, 'a') + family },
        // "e" and a combining acute accent are one character.
        { std::string(179, 'a') + "e\xCC\x81", std::string(179, 'a') },
    };
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.text.size());
        EXPECT_EQ(ScreenshotFilenameFactory::truncatedToMaximumBaseLength(testCase.text), testCase.result);
    }
}

TEST(ScreenshotFilenameFactory, TheDateTimeSuffixIsTheLocalTimeInAsciiWhateverTheLocale)
{
    // 2025-03-04T09:05:07Z.
    const Iso8601::Instant instant { std::chrono::seconds(1741079107) };
    struct Case {
        std::string timeZone;
        std::string locale;
        std::string suffix;
    };
    const Case cases[] = {
        { "UTC", "C", "_2025-03-04_09-05-07" },
        { "UTC", "C.utf8", "_2025-03-04_09-05-07" },
        { "XST-2", "ar_SA.UTF-8@calendar=islamic", "_2025-03-04_11-05-07" },
        { "IST-5:30", "POSIX", "_2025-03-04_14-35-07" },
        { "America/New_York", "th_TH.UTF-8", "_2025-03-04_04-05-07" },
        { "Pacific/Kiritimati", "C.utf8", "_2025-03-04_23-05-07" },
        { "HST10", "C", "_2025-03-03_23-05-07" },
    };
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.timeZone + " " + testCase.locale);
        test::ScopedEnvironment environment;
        environment.set("TZ", testCase.timeZone).set("LC_ALL", testCase.locale);
        std::setlocale(LC_ALL, "");
        EXPECT_EQ(ScreenshotFilenameFactory::automaticDateTimeSuffix(instant), testCase.suffix);
        EXPECT_EQ(ScreenshotFilenameFactory::standardDefaultBase(instant), "Kestrovane" + testCase.suffix);
    }
    std::setlocale(LC_ALL, "C");
}

TEST(ScreenshotFilenameFactory, UniqueNamesCountFromTwoAndCreateNothing)
{
    test::TemporaryDirectory folder;
    const auto candidate = folder / "Shot.png";
    EXPECT_EQ(ScreenshotFilenameFactory::uniqueURL(candidate, FileSystem::real()), candidate);

    test::writeFile(candidate, "x");
    test::writeFile(folder / "Shot 2.png", "x");
    std::filesystem::create_symlink("nowhere", folder / "Shot 3.png");
    EXPECT_EQ(ScreenshotFilenameFactory::uniqueURL(candidate, FileSystem::real()), folder / "Shot 4.png");
    EXPECT_FALSE(std::filesystem::exists(std::filesystem::symlink_status(folder / "Shot 4.png")));
}

}
