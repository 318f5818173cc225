#include "platform/text/Localizer.h"

#include <gtest/gtest.h>

using namespace kestrovane;

TEST(Localizer, AKeyWithoutTranslationReadsAsItself)
{
    EXPECT_EQ(Localizer::shared().localizedString("Arrow"), "Arrow");
    EXPECT_EQ(Localizer().localizedString("Ünïcode ✓"), "Ünïcode ✓");
}

TEST(Localizer, ATranslatedKeyReadsAsItsTranslation)
{
    Localizer german(Localizer::Table { { "Arrow", "Pfeil" } });
    EXPECT_EQ(german.localizedString("Arrow"), "Pfeil");
    EXPECT_EQ(german.localizedString("Circle"), "Circle");
}

TEST(Localizer, PlaceholdersAreFilledInOrderAndInsertedTextIsNeverReadAsAFormat)
{
    struct Case {
        const char* name;
        const char* format;
        std::initializer_list<std::string_view> values;
        const char* expected;
    };
    const Case cases[] = {
        { "one value", "Find %@.", { "clip.mov" }, "Find clip.mov." },
        { "two values", "Check %@, then %@.", { "/a b", "/c" }, "Check /a b, then /c." },
        { "a value holding a placeholder", "%@ and %@", { "%@", "x" }, "%@ and x" },
        { "fewer values than placeholders", "%@ %@", { "a" }, "a %@" },
        { "an empty value", "Find %@.", { "" }, "Find ." },
    };
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        EXPECT_EQ(fillPlaceholders(testCase.format, testCase.values), testCase.expected);
    }
}
