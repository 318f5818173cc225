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
