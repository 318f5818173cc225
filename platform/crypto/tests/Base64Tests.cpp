#include "platform/crypto/Base64.h"

#include <gtest/gtest.h>

namespace base64Tests {

using namespace kestrovane;

TEST(Base64, RoundTripsTheRfcVectors)
{
    const std::pair<std::string, std::string> vectors[] = {
        { "", "" }, { "f", "Zg==" }, { "fo", "Zm8=" }, { "foo", "Zm9v" },
        { "foob", "Zm9vYg==" }, { "fooba", "Zm9vYmE=" }, { "foobar", "Zm9vYmFy" },
    };
    for (const auto& [plain, encoded] : vectors) {
        SCOPED_TRACE(plain);
        std::vector<std::uint8_t> bytes(plain.begin(), plain.end());
        EXPECT_EQ(base64Encode(bytes), encoded);
        EXPECT_EQ(base64Decode(encoded), bytes);
    }
}

TEST(Base64, RefusesMalformedText)
{
    for (const char* text : { "Zg=", "Zg", "Z===", "Zh==", "Zm9v!A==", "=Zm9", "Zg==Zg==", "Zm 9v" }) {
        SCOPED_TRACE(text);
        EXPECT_FALSE(base64Decode(text).has_value());
    }
}

TEST(Base64, EncodesEveryByteValueWithTheStandardAlphabet)
{
    std::vector<std::uint8_t> bytes(256);
    for (std::size_t value = 0; value < bytes.size(); ++value)
        bytes[value] = static_cast<std::uint8_t>(value);
    const std::string encoded = "AAECAwQFBgcICQoLDA0ODxAREhMUFRYXGBkaGxwdHh8gISIjJCUmJygpKissLS4vMDEyMzQ1Njc4OTo7PD0+P0BBQkNERUZHSElKS0xNTk9QUVJTVFVWV1hZWltcXV5fYGFiY2RlZmdoaWprbG1ub3BxcnN0dXZ3eHl6e3x9fn+AgYKDhIWGh4iJiouMjY6PkJGSk5SVlpeYmZqbnJ2en6ChoqOkpaanqKmqq6ytrq+wsbKztLW2t7i5uru8vb6/wMHCw8TFxsfIycrLzM3Oz9DR0tPU1dbX2Nna29zd3t/g4eLj5OXm5+jp6uvs7e7v8PHy8/T19vf4+fr7/P3+/w==";
    EXPECT_EQ(base64Encode(bytes), encoded);
    EXPECT_EQ(base64Decode(encoded), bytes);
}

TEST(Base64, RoundTripsLongData)
{
    struct Case {
        const char* name;
        std::size_t size;
    };
    const Case cases[] = { { "a whole number of groups", 300'000 }, { "one byte over", 300'001 }, { "two bytes over", 300'002 } };
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        std::vector<std::uint8_t> bytes(testCase.size);
        std::uint32_t state = 2463534242u;
        for (auto& byte : bytes) {
            state ^= state << 13;
            state ^= state >> 17;
            state ^= state << 5;
            byte = static_cast<std::uint8_t>(state);
        }
        auto encoded = base64Encode(bytes);
        EXPECT_EQ(encoded.size(), (testCase.size + 2) / 3 * 4);
        EXPECT_EQ(encoded.find_first_not_of("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/="), std::string::npos);
        EXPECT_EQ(base64Decode(encoded), bytes);
    }
}

TEST(Base64, RefusesWhiteSpaceOtherAlphabetsAndMisplacedPadding)
{
    const std::pair<const char*, std::string> cases[] = {
        { "leading space", " Zm9v" },
        { "trailing space", "Zm9v " },
        { "trailing new line", "Zm9vYmFy\n" },
        { "leading new line", "\nZm9vYmFy" },
        { "line break between groups", "Zm9v\nYmFy" },
        { "carriage return and new line", "Zm9vYmE=\r\n" },
        { "tab inside", "Zm9v\tYmFy" },
        { "trailing dashes", "Zm9v----" },
        { "URL-safe characters", "-_-_" },
        { "a character outside ASCII", "Zm9\xc3\xa9v==" },
        { "a NUL byte", std::string("Zm9v\0AAA", 8) },
        { "a character after padding", "Zg=A" },
        { "padding in an earlier group", "Zm==Zm9v" },
        { "padding only", "====" },
        { "three padding characters", "A===" },
        { "bits below a single padding character", "Zm9=" },
    };
    for (const auto& [name, text] : cases) {
        SCOPED_TRACE(name);
        EXPECT_FALSE(base64Decode(text).has_value());
    }
}

TEST(Base64, DecodesCanonicalPaddingToTheShorterBytes)
{
    const std::pair<std::string, std::vector<std::uint8_t>> cases[] = {
        { "AA==", { 0x00 } },
        { "AAA=", { 0x00, 0x00 } },
        { "/w==", { 0xff } },
        { "//8=", { 0xff, 0xff } },
        { "////", { 0xff, 0xff, 0xff } },
        { "Zm9vYg==", { 'f', 'o', 'o', 'b' } },
    };
    for (const auto& [text, bytes] : cases) {
        SCOPED_TRACE(text);
        EXPECT_EQ(base64Decode(text), bytes);
    }
}

}
