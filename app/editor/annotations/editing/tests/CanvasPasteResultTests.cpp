#include "app/editor/annotations/editing/CanvasClipboardItem.h"
#include "app/editor/annotations/editing/CanvasPasteResult.h"

#include <concepts>
#include <gtest/gtest.h>

namespace canvasPasteResultTests {

using namespace kestrovane;

// The clipboard item is only stored and read back, never compared.
static_assert(!std::equality_comparable<CanvasClipboardItem>);

TEST(CanvasPasteResult, EqualOnlyAsTheSameCaseWithEqualPayloads)
{
    const Uuid first = *Uuid::fromString("00000000-0000-0000-0000-000000000001");
    const Uuid second = *Uuid::fromString("00000000-0000-0000-0000-000000000002");
    struct Case {
        const char* name;
        CanvasPasteResult left;
        CanvasPasteResult right;
        bool equal;
    };
    const Case cases[] = {
        { "the same annotation", CanvasPasteResult::annotation(first), CanvasPasteResult::annotation(first), true },
        { "different annotations", CanvasPasteResult::annotation(first), CanvasPasteResult::annotation(second), false },
        { "the same region", CanvasPasteResult::mosaicRegion(3), CanvasPasteResult::mosaicRegion(3), true },
        { "different regions", CanvasPasteResult::mosaicRegion(3), CanvasPasteResult::mosaicRegion(4), false },
        { "an annotation and a region, both zero", CanvasPasteResult::annotation(Uuid()), CanvasPasteResult::mosaicRegion(0),
            false },
        { "a region and an annotation", CanvasPasteResult::mosaicRegion(1), CanvasPasteResult::annotation(first), false },
    };
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        EXPECT_EQ(testCase.left == testCase.right, testCase.equal);
        EXPECT_EQ(testCase.right == testCase.left, testCase.equal);
    }
}

}
