#include "app/automation/peer/identity/AutomationLauncherDisplaySanitizer.h"

#include <gtest/gtest.h>

namespace kestrovane::automationLauncherDisplaySanitizerTests {
namespace {

TEST(AutomationLauncherDisplaySanitizer, SanitisesCutsAndTrims)
{
    struct Case {
        std::string name;
        std::string text;
        std::ptrdiff_t maximum;
        std::string expected;
    };
    const std::vector<Case> cases {
        { "a bell", "Term\ainal", 80, "Term\xEF\xBF\xBDinal" },
        { "six letters at four", "abcdef", 4, "abc\xE2\x80\xA6" },
        { "five letters at four", "abcde", 4, "abc\xE2\x80\xA6" },
        { "four letters at four", "abcd", 4, "abcd" },
        { "one at one", "a", 1, "a" },
        { "two at one", "ab", 1, "\xE2\x80\xA6" },
        { "maximum zero", "abc", 0, "" },
        { "negative maximum", "abc", -3, "" },
        { "spaces around", "   Ghostty  ", 80, "Ghostty" },
        // A tab is a control character: it is replaced before the trim, so it stays visible.
        { "tabs around", "\tGhostty\t", 80, "\xEF\xBF\xBDGhostty\xEF\xBF\xBD" },
        { "no-break and ideographic spaces", "\xC2\xA0" "Claude\xE3\x80\x80", 80, "Claude" },
        { "spaces only", "    ", 80, "" },
        { "a line break is kept as a replacement", "\nTerm\n", 80, "\xEF\xBF\xBDTerm\xEF\xBF\xBD" },
        { "line separator", "a\xE2\x80\xA8" "b", 80, "a\xEF\xBF\xBD" "b" },
        { "paragraph separator", "a\xE2\x80\xA9" "b", 80, "a\xEF\xBF\xBD" "b" },
        { "right-to-left override (format)", "a\xE2\x80\xAE" "b", 80, "a\xEF\xBF\xBD" "b" },
        { "private use", "a\xEE\x80\x80" "b", 80, "a\xEF\xBF\xBD" "b" },
        { "unassigned", "a\xF3\xB0\x80\x80" "b", 80, "a\xEF\xBF\xBD" "b" },
        { "encoded surrogate", "a\xED\xA0\x80" "b", 80, "a\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD" "b" },
        { "not UTF-8", "a\xFF" "b", 80, "a\xEF\xBF\xBD" "b" },
        { "letters beyond ASCII count as one scalar each", "\xC3\xA9\xC3\xA9\xC3\xA9", 2, "\xC3\xA9\xE2\x80\xA6" },
        { "emoji kept", "\xF0\x9F\x90\xA6 Bird", 80, "\xF0\x9F\x90\xA6 Bird" },
        { "a cut before trailing spaces trims them", "ab   cdef", 4, "ab \xE2\x80\xA6" },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(AutomationLauncherDisplaySanitizer::sanitized(c.text, c.maximum), c.expected);
    }
}

TEST(AutomationLauncherDisplaySanitizer, LabelFallsBackInOrder)
{
    using AutomationLauncherDisplaySanitizer::label;
    EXPECT_EQ(label("Ghostty", "ghostty", 80), "Ghostty");
    EXPECT_EQ(label("", "ghostty", 80), "ghostty");
    EXPECT_EQ(label("   ", " xterm ", 80), "xterm");
    EXPECT_EQ(label("", "   ", 80), "Unknown launcher");
    EXPECT_EQ(label("abc", "def", 0), "Unknown launcher");
    EXPECT_EQ(label("abcdef", "", 4), "abc\xE2\x80\xA6");
}

}
}
