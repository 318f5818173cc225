#include "app/editor/export/runs/ExportOutputPathSlot.h"
#include "app/editor/tests/EditorTestSupport.h"
#include "app/storage/durable/ExportOutputPathRegistry.h"
#include "tests/support/TemporaryDirectory.h"
#include "app/editor/export/EditorExports.h"

#include <gtest/gtest.h>

using namespace kestrovane;
using namespace kestrovane::test;

TEST(EditorViewModelExportOutputPath, TheSlotHoldsOneLeaseAndGivesBackOnlyThatOne)
{
    EditorSurroundings surroundings;
    auto editor = surroundings.open();
    TemporaryDirectory folder;
    const auto output = Url::fileUrl((folder / "out.mp4").string());
    auto& registry = ExportOutputPathRegistry::shared();

    auto lease = editor->exports().outputPath().beginExportOutputPath(output);
    ASSERT_TRUE(lease);
    EXPECT_TRUE(editor->exports().outputPath().ownsExportOutputPath(*lease));
    const auto generation = registry.withState([](auto& state) { return state.generation(); });
    EXPECT_FALSE(editor->exports().outputPath().beginExportOutputPath(Url::fileUrl((folder / "other.mp4").string())));
    EXPECT_EQ(registry.withState([](auto& state) { return state.generation(); }), generation);

    auto stranger = *lease;
    ++stranger.generation;
    EXPECT_FALSE(editor->exports().outputPath().releaseExportOutputPath(stranger));
    EXPECT_FALSE(editor->exports().outputPath().ownsExportOutputPath(stranger));
    EXPECT_EQ(editor->exports().outputPath().exportOutputPathLease(), lease);

    EXPECT_TRUE(editor->exports().outputPath().releaseExportOutputPath(*lease));
    EXPECT_FALSE(editor->exports().outputPath().exportOutputPathLease());
    EXPECT_FALSE(editor->exports().outputPath().ownsExportOutputPath(*lease));
    EXPECT_FALSE(editor->exports().outputPath().releaseExportOutputPath(*lease));

    // Another writer holding the path leaves the slot empty.
    auto held = registry.withState([&](auto& state) { return state.acquire(output); });
    ASSERT_TRUE(held);
    EXPECT_FALSE(editor->exports().outputPath().beginExportOutputPath(output));
    EXPECT_FALSE(editor->exports().outputPath().exportOutputPathLease());
    registry.withState([&](auto& state) { return state.release(*held); });
}
