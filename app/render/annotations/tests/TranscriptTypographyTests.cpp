#include "app/render/annotations/TranscriptTypography.h"

#include <QStringList>
#include <gtest/gtest.h>

namespace transcriptTypographyTests {

using namespace kestrovane;

TEST(TranscriptTypography, WithoutALanguageItIsTheBaseFont)
{
    QFont base = TranscriptTypography::font(17, QFont::Medium, "");
    EXPECT_EQ(base.pointSizeF(), 17);
    EXPECT_EQ(base.weight(), QFont::Medium);
    EXPECT_EQ(base.families(), QStringList { QStringLiteral("sans-serif") });
}

TEST(TranscriptTypography, ALanguageAddsFallbackFamiliesAfterTheBase)
{
    QFont base = TranscriptTypography::font(17, QFont::Bold, "");
    QFont localized = TranscriptTypography::font(17, QFont::Bold, "ja");
    EXPECT_EQ(localized.pointSizeF(), base.pointSizeF());
    EXPECT_EQ(localized.weight(), base.weight());
    ASSERT_FALSE(localized.families().isEmpty());
    EXPECT_EQ(localized.families().front(), QStringLiteral("sans-serif"));
    // Any installed font serves some language, so a machine with fonts lists at least one family.
    EXPECT_GT(localized.families().size(), 1);
    QStringList families = localized.families();
    EXPECT_EQ(families.removeDuplicates(), 0);
}

}
