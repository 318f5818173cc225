#include "platform/text/TextBreaks.h"
#include "platform/text/UnicodeScalarProperties.h"

#include <gtest/gtest.h>
#include <string>

namespace kestrovane::textBreaksTests {
namespace {

TEST(TextBreaksTest, GraphemeBoundariesAreByteOffsetsOfWholeClusters)
{
    EXPECT_EQ(graphemeBoundaries(""), std::vector<std::size_t> { 0 });
    EXPECT_EQ(graphemeBoundaries("ab"), (std::vector<std::size_t> { 0, 1, 2 }));
    // "e" with a combining acute accent, then a family emoji of seven scalars: two clusters.
    std::string text = "e\xCC\x81\xF0\x9F\x91\xA8\xE2\x80\x8D\xF0\x9F\x91\xA9\xE2\x80\x8D\xF0\x9F\x91\xA7\xE2\x80\x8D\xF0\x9F\x91\xA6";
    EXPECT_EQ(graphemeBoundaries(text), (std::vector<std::size_t> { 0, 3, text.size() }));
}

TEST(TextBreaksTest, WordTokensSkipSpacesAndPunctuation)
{
    EXPECT_EQ(wordTokens("Hello, world!"), (std::vector<TextByteRange> { { 0, 5 }, { 7, 12 } }));
    EXPECT_TRUE(wordTokens("... !? ").empty());
    EXPECT_TRUE(wordTokens("").empty());
    EXPECT_EQ(wordTokens("42 cats"), (std::vector<TextByteRange> { { 0, 2 }, { 3, 7 } }));
    // Ideographs are word tokens too.
    EXPECT_FALSE(wordTokens("\xE4\xBD\xA0\xE5\xA5\xBD").empty());
}

TEST(TextBreaksTest, Utf16LengthCountsSurrogatePairsTwice)
{
    EXPECT_EQ(utf16Length(""), 0u);
    EXPECT_EQ(utf16Length("a\xC3\xA9"), 2u);
    EXPECT_EQ(utf16Length("\xF0\x9F\x98\x80"), 2u);
}

TEST(TextBreaksTest, BlankTextAndWhiteSpace)
{
    EXPECT_TRUE(isBlankText(""));
    EXPECT_TRUE(isBlankText(" \t\r\n\xC2\x85\xE3\x80\x80\xE2\x80\xA8"));
    EXPECT_FALSE(isBlankText(" a "));
    EXPECT_FALSE(isBlankText("\xE2\x80\x8B")); // zero-width space is a format character
    EXPECT_TRUE(isWhiteSpaceScalar(U'\u3000'));
    EXPECT_TRUE(isWhiteSpaceScalar(U'\n'));
    EXPECT_FALSE(isWhiteSpaceScalar(U'a'));
}

}
}
