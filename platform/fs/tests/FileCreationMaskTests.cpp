#include "platform/fs/FileCreationMask.h"

#include "tests/support/ScopedUmask.h"

#include <gtest/gtest.h>

namespace kestrovane::FileCreationMaskTests {

TEST(FileCreationMaskTest, ReadsTheMaskWithoutChangingItAndNarrowsADocumentMode)
{
    const struct {
        mode_t mask;
        mode_t documentMode;
    } cases[] = { { 022, 0644 }, { 077, 0600 }, { 002, 0644 }, { 0, 0644 }, { 0777, 0 } };
    for (const auto& c : cases) {
        test::ScopedUmask umask(c.mask);
        EXPECT_EQ(fileCreationMask(), c.mask) << std::oct << c.mask;
        EXPECT_EQ(documentModeUnderCreationMask(0644), c.documentMode) << std::oct << c.mask;
        EXPECT_EQ(fileCreationMask(), c.mask) << "reading the mask leaves it as it was";
    }
}

}
