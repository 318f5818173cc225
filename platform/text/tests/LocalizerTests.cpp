#include "platform/text/Localizer.h"

#include "tests/support/TemporaryDirectory.h"

#include <fstream>
#include <gtest/gtest.h>

namespace localizerTests {

using namespace kestrovane;
using kestrovane::test::TemporaryDirectory;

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
        { "an integer", "Number %lld", { "12" }, "Number 12" },
        { "a text and an integer", "%@ of %lld, %lld", { "Clip", "3", "-4" }, "Clip of 3, -4" },
        { "a short integer", "%d zoom regions", { "2" }, "2 zoom regions" },
    };
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        EXPECT_EQ(fillPlaceholders(testCase.format, testCase.values), testCase.expected);
    }
}

TEST(Localizer, AShortKeyReadsAsItsDefaultTextUntilTranslated)
{
    EXPECT_EQ(Localizer().localizedString("FocusPolishPreset", "Focus"), "Focus");
    Localizer german(Localizer::Table { { "FocusPolishPreset", "Fokus" } });
    EXPECT_EQ(german.localizedString("FocusPolishPreset", "Focus"), "Fokus");
}

TEST(Localizer, TablesLoadOnlyWhenWellFormed)
{
    TemporaryDirectory folder;
    struct Case {
        const char* name;
        std::string text;
        bool loads;
    };
    const Case cases[] = {
        { "object of strings", R"({"Clean": "Sauber", "Style %d": "Stil %d"})", true },
        { "not an object", R"(["Clean"])", false },
        { "a number inside", R"({"Clean": 1})", false },
        { "malformed", R"({"Clean": )", false },
        { "too large", "{\"a\": \"" + std::string(1 << 20, 'x') + "\"}", false },
    };
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        auto file = folder.path() / "table.json";
        std::ofstream(file, std::ios::trunc) << testCase.text;
        auto table = Localizer::loadTable(file);
        EXPECT_EQ(table.has_value(), testCase.loads);
        if (table) {
            EXPECT_EQ(Localizer(*table).localizedString("Clean"), "Sauber");
        }
    }
    EXPECT_FALSE(Localizer::loadTable(folder.path() / "missing.json"));
    EXPECT_FALSE(Localizer::loadTable(folder.path()));
}

TEST(Localizer, LocaleNamesGiveTheirTableNames)
{
    EXPECT_EQ(Localizer::tableNames("de_DE.UTF-8@euro"), (std::vector<std::string> { "de_DE", "de" }));
    EXPECT_EQ(Localizer::tableNames("fr"), (std::vector<std::string> { "fr" }));
    EXPECT_TRUE(Localizer::tableNames("C.UTF-8").empty());
    EXPECT_TRUE(Localizer::tableNames("POSIX").empty());
    EXPECT_TRUE(Localizer::tableNames("../../etc/passwd").empty());
}

}
