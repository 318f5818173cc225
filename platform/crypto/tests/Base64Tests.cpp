#include "platform/crypto/Base64.h"

#include <gtest/gtest.h>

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
