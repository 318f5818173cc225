#include "platform/capture/X11WindowTexts.h"

#include <gtest/gtest.h>

namespace x11WindowTextsTests {

using namespace kestrovane;
using X11WindowTexts::ClassNames;

TEST(X11WindowTexts, ClassNamesAreTheirBytesUpToEachEndAsText)
{
    struct Case {
        const char* name;
        std::string bytes;
        ClassNames names;
        std::optional<std::string> identifier;
    };
    const std::vector<Case> cases {
        { "both ended", std::string("xterm\0XTerm\0", 12), { "xterm", "XTerm" }, "xterm" },
        { "no end at all", "xterm", { "xterm", "" }, "xterm" },
        { "the class without its end", std::string("xterm\0XTerm", 11), { "xterm", "XTerm" }, "xterm" },
        { "no instance", std::string("\0Firefox\0", 9), { "", "Firefox" }, "Firefox" },
        { "more strings than two", std::string("a\0b\0c\0", 6), { "a", "b" }, "a" },
        { "ISO 8859-1 bytes", std::string("caf\xe9\0Caf\xe9\0", 10), { "caf\u00e9", "Caf\u00e9" }, "caf\u00e9" },
        { "nothing", "", { "", "" }, std::nullopt },
    };
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        EXPECT_EQ(X11WindowTexts::classNames(testCase.bytes), testCase.names);
        EXPECT_EQ(X11WindowTexts::applicationIdentifier(testCase.names), testCase.identifier);
    }
}

TEST(X11WindowTexts, AStatedProcessIsOneAProcessCanHave)
{
    EXPECT_EQ(X11WindowTexts::statedProcess({ 4242 }), 4242);
    EXPECT_EQ(X11WindowTexts::statedProcess({ 0x7FFFFFFFul, 7 }), 0x7FFFFFFF);
    EXPECT_EQ(X11WindowTexts::statedProcess({ 0 }), std::nullopt);
    EXPECT_EQ(X11WindowTexts::statedProcess({ 0x80000000ul }), std::nullopt);
    EXPECT_EQ(X11WindowTexts::statedProcess({}), std::nullopt);
}

TEST(X11WindowTexts, TheTitleIsTheUtf8NameElseTheLatin1One)
{
    EXPECT_EQ(X11WindowTexts::title("Notes \u2014 ~/a", "old"), "Notes \u2014 ~/a");
    EXPECT_EQ(X11WindowTexts::title("", "Caf\xe9"), "Caf\u00e9");
    EXPECT_EQ(X11WindowTexts::title("a\xff", ""), "a\uFFFD");
    EXPECT_EQ(X11WindowTexts::title("", ""), std::nullopt);
}

}
