#include "app/editor/look/EditorLook.h"
#include "app/editor/tests/EditorTestSupport.h"
#include "app/editor/export/EditorExports.h"

#include <gtest/gtest.h>

using namespace kestrovane;
using namespace kestrovane::test;

namespace {

using Field = VideoExportDefaultField;
using Fields = std::set<VideoExportDefaultField>;

}

TEST(EditorViewModelExportSheetSession, TheBaselineHoldsTheFiveSheetValuesComparedExactly)
{
    EditorSurroundings surroundings;
    auto editor = surroundings.open();
    editor->look().exportPreset().set(ExportPreset::square1x1);
    editor->exports().exportFormat().set(ExportFormat::gif);
    editor->exports().exportResolution().set(ExportResolution::twoThirds);
    editor->exports().exportVideoQualityPercent().set(80);
    editor->exports().exportGifQualityPercent().set(65);

    const VideoExportDefaultsBaseline baseline = editor->exports().currentVideoExportDefaultsBaseline();
    EXPECT_EQ(baseline, (VideoExportDefaultsBaseline { ExportPreset::square1x1, ExportFormat::gif, ExportResolution::twoThirds, 80, 65 }));

    editor->exports().exportGifQualityPercent().set(65.0000001);
    EXPECT_NE(editor->exports().currentVideoExportDefaultsBaseline(), baseline);
}

TEST(EditorViewModelExportSheetSession, MarkingAddsFieldsOnlyToTheCurrentSession)
{
    struct Mark {
        Fields fields;
        // None marks through the current session; a stale one through a session that has ended.
        enum class Session { none, current, stale } session;
    };
    struct Case {
        const char* name;
        std::vector<Mark> marks;
        bool marked;
        Fields expected;
    };
    const std::vector<Case> cases {
        { "the current session", { { { Field::resolution }, Mark::Session::current } }, true, { Field::resolution } },
        { "no identifier", { { { Field::gifQuality }, Mark::Session::none } }, true, { Field::gifQuality } },
        { "two marks add up",
            { { { Field::resolution }, Mark::Session::current }, { { Field::videoQuality }, Mark::Session::current } }, true,
            { Field::resolution, Field::videoQuality } },
        { "an empty set", { { {}, Mark::Session::current } }, false, {} },
        { "a stale identifier", { { { Field::resolution, Field::gifQuality }, Mark::Session::stale } }, false, {} },
        { "a stale identifier after a mark",
            { { { Field::videoQuality }, Mark::Session::none }, { { Field::resolution }, Mark::Session::stale } }, true,
            { Field::videoQuality } },
    };
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        EditorSurroundings surroundings;
        auto editor = surroundings.open();
        const Uuid stale = editor->exports().exportSheetSessionID();
        editor->exports().endExportSheetSession(stale);
        const Uuid current = editor->exports().exportSheetSessionID();

        for (const auto& mark : testCase.marks) {
            const std::optional<Uuid> session = mark.session == Mark::Session::none ? std::nullopt
                : mark.session == Mark::Session::current                           ? std::optional(current)
                                                                                    : std::optional(stale);
            editor->exports().markExportSheetSettingsEdited(mark.fields, session);
        }

        EXPECT_EQ(editor->exports().exportSheetSessionID(), current);
        EXPECT_EQ(editor->exports().exportSheetManuallyEditedSessionID(), testCase.marked ? std::optional(current) : std::nullopt);
        EXPECT_EQ(editor->exports().exportSheetEditedVideoDefaultFields(), testCase.expected);
    }
}

TEST(EditorViewModelExportSheetSession, EndingTheCurrentSessionStartsAnUnmarkedOneOnce)
{
    EditorSurroundings surroundings;
    auto editor = surroundings.open();
    const Uuid session = editor->exports().exportSheetSessionID();
    editor->exports().markExportSheetSettingsEdited({ Field::resolution, Field::gifQuality }, session);

    editor->exports().endExportSheetSession(session);
    const Uuid next = editor->exports().exportSheetSessionID();
    EXPECT_NE(next, session);
    EXPECT_EQ(editor->exports().exportSheetManuallyEditedSessionID(), std::nullopt);
    EXPECT_TRUE(editor->exports().exportSheetEditedVideoDefaultFields().empty());

    // Ending the old session again, or ending none, leaves the new one and its marks alone.
    editor->exports().markExportSheetSettingsEdited({ Field::videoQuality }, std::nullopt);
    editor->exports().endExportSheetSession(session);
    editor->exports().endExportSheetSession(std::nullopt);
    EXPECT_EQ(editor->exports().exportSheetSessionID(), next);
    EXPECT_EQ(editor->exports().exportSheetManuallyEditedSessionID(), next);
    EXPECT_EQ(editor->exports().exportSheetEditedVideoDefaultFields(), (Fields { Field::videoQuality }));
}

TEST(EditorViewModelExportSheetSession, BeginningASessionGivesANewIdentifierWithNothingMarkedAndLeavesTheOldOneStale)
{
    EditorSurroundings surroundings;
    auto editor = surroundings.open();
    auto& exports = editor->exports();
    const Uuid earlier = exports.exportSheetSessionID();
    exports.markExportSheetSettingsEdited({ Field::resolution });

    const Uuid begun = exports.beginExportSheetSession();

    EXPECT_NE(begun, earlier);
    EXPECT_EQ(exports.exportSheetSessionID(), begun);
    EXPECT_EQ(exports.exportSheetManuallyEditedSessionID(), std::nullopt);
    EXPECT_TRUE(exports.exportSheetEditedVideoDefaultFields().empty());
    exports.markExportSheetSettingsEdited({ Field::gifQuality }, earlier);
    EXPECT_TRUE(exports.exportSheetEditedVideoDefaultFields().empty()) << "a late mark of the earlier session";
    exports.markExportSheetSettingsEdited({ Field::gifQuality }, begun);
    EXPECT_EQ(exports.exportSheetEditedVideoDefaultFields(), Fields { Field::gifQuality });
    EXPECT_EQ(exports.exportSheetManuallyEditedSessionID(), begun);
}
