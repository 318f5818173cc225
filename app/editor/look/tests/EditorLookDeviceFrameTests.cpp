#include "app/editor/EditorPreviewCoordinator.h"
#include "app/editor/look/EditorLook.h"
#include "app/editor/tests/EditorTestSupport.h"

#include <gtest/gtest.h>

#include <functional>
#include <limits>

namespace editorLookDeviceFrameTests {

using namespace kestrovane;
using namespace kestrovane::test;

namespace {

void settle(EditorSurroundings& surroundings)
{
    surroundings.clock.advance(0.36);
    surroundings.executor.runUntilIdle();
}

std::shared_ptr<EditorViewModel> openWith(EditorSurroundings& surroundings, const std::function<void(ProjectLook&)>& change)
{
    Project project = makeProject(*surroundings.preferences.defaults);
    change(project.look);
    auto editor = surroundings.open(project);
    editor->sourcePixelSize.set(Size { 1920, 1080 });
    return editor;
}

}

TEST(EditorViewModelDeviceFrame, ChoosingAStyleResetsColorwayOffsetsAndDeviceOrientation)
{
    struct Case {
        const char* name;
        DeviceFrameStyle style;
        DeviceFrameColorway colorway;
        DeviceFrameOrientation orientation;
    };
    const Case cases[] = {
        { "iPhone", DeviceFrameStyle::iPhone, DeviceFrameColorway::aluminumBlack, DeviceFrameOrientation::portrait },
        { "browserDark keeps the orientation", DeviceFrameStyle::browserDark, DeviceFrameColorway::standard, DeviceFrameOrientation::landscape },
    };
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        EditorSurroundings surroundings;
        const auto editor = openWith(surroundings, [](ProjectLook& look) {
            look.deviceFrameStyle = DeviceFrameStyle::macBook;
            look.deviceFrameColorway = DeviceFrameColorway::skyBlue;
            look.deviceFrameOrientation = DeviceFrameOrientation::landscape;
            look.deviceFrameContentOffsetX = 0.4;
            look.deviceFrameContentOffsetY = -0.3;
        });

        editor->look().setDeviceFrameStyle(testCase.style);
        settle(surroundings);

        const ProjectLook& look = editor->project->look;
        EXPECT_EQ(look.deviceFrameStyle, testCase.style);
        EXPECT_EQ(look.deviceFrameColorway, testCase.colorway);
        EXPECT_EQ(look.deviceFrameOrientation, testCase.orientation);
        EXPECT_EQ(look.deviceFrameContentOffsetX, 0);
        EXPECT_EQ(look.deviceFrameContentOffsetY, 0);
        EXPECT_TRUE(editor->undoManager().canUndo());
    }
}

TEST(EditorViewModelDeviceFrame, ChoosingAStyleRevealsPaddingOnce)
{
    struct Case {
        const char* name;
        double canvasScale;
        bool lowered;
    };
    const Case cases[] = { { "full scale", 1.0, true }, { "already padded", 0.95, false } };
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        EditorSurroundings surroundings;
        const auto editor = openWith(surroundings, [&](ProjectLook& look) { look.canvasScale = testCase.canvasScale; });

        editor->look().setDeviceFrameStyle(DeviceFrameStyle::iPhone);
        const double afterFirst = editor->project->look.canvasScale;
        editor->look().setDeviceFrameStyle(DeviceFrameStyle::macBook);

        if (testCase.lowered)
            EXPECT_LE(afterFirst, 0.92);
        else
            EXPECT_EQ(afterFirst, testCase.canvasScale);
        EXPECT_EQ(editor->project->look.canvasScale, afterFirst);
    }
}

TEST(EditorViewModelDeviceFrame, LookSwitchesTheDeviceAndPicksAnOfferedColorway)
{
    struct Case {
        const char* name;
        DeviceFrameStyle style;
        DeviceFrameColorway colorway;
        DeviceFrameLook requested;
        DeviceFrameStyle expectedStyle;
        DeviceFrameColorway expectedColorway;
        bool records;
    };
    const Case cases[] = {
        { "iPhone default to flat", DeviceFrameStyle::iPhone, DeviceFrameColorway::aluminumBlack, DeviceFrameLook::flat,
            DeviceFrameStyle::iPhoneFlat, DeviceFrameColorway::silver, true },
        { "iPhone mistBlue to flat", DeviceFrameStyle::iPhone, DeviceFrameColorway::mistBlue, DeviceFrameLook::flat,
            DeviceFrameStyle::iPhoneFlat, DeviceFrameColorway::mistBlue, true },
        { "macBook skyBlue to flat", DeviceFrameStyle::macBook, DeviceFrameColorway::skyBlue, DeviceFrameLook::flat,
            DeviceFrameStyle::macBookFlat, DeviceFrameColorway::skyBlue, true },
        { "already flat", DeviceFrameStyle::iPadFlat, DeviceFrameColorway::blue, DeviceFrameLook::flat, DeviceFrameStyle::iPadFlat,
            DeviceFrameColorway::blue, false },
        { "browserLight", DeviceFrameStyle::browserLight, DeviceFrameColorway::standard, DeviceFrameLook::flat,
            DeviceFrameStyle::browserLight, DeviceFrameColorway::standard, false },
        { "no frame", DeviceFrameStyle::none, DeviceFrameColorway::standard, DeviceFrameLook::flat, DeviceFrameStyle::none,
            DeviceFrameColorway::standard, false },
    };
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        EditorSurroundings surroundings;
        const auto editor = openWith(surroundings, [&](ProjectLook& look) {
            look.deviceFrameStyle = testCase.style;
            look.deviceFrameColorway = testCase.colorway;
            look.deviceFrameOrientation = DeviceFrameOrientation::landscape;
        });

        editor->look().setDeviceFrameLook(testCase.requested);
        settle(surroundings);

        EXPECT_EQ(editor->project->look.deviceFrameStyle, testCase.expectedStyle);
        EXPECT_EQ(editor->project->look.deviceFrameColorway, testCase.expectedColorway);
        EXPECT_EQ(editor->project->look.deviceFrameOrientation, DeviceFrameOrientation::landscape);
        EXPECT_EQ(editor->undoManager().canUndo(), testCase.records);
    }
}

TEST(EditorViewModelDeviceFrame, RestoringBringsBackTheLastFrameCentred)
{
    struct Case {
        const char* name;
        DeviceFrameOrientation orientation;
        DeviceFrameOrientation restored;
    };
    const Case cases[] = {
        { "landscape", DeviceFrameOrientation::landscape, DeviceFrameOrientation::landscape },
        { "automatic", DeviceFrameOrientation::automatic, DeviceFrameOrientation::portrait },
    };
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        EditorSurroundings surroundings;
        const auto editor = openWith(surroundings, [&](ProjectLook& look) {
            look.deviceFrameStyle = DeviceFrameStyle::iPad;
            look.deviceFrameColorway = DeviceFrameColorway::purple;
            look.deviceFrameOrientation = testCase.orientation;
            look.deviceFrameContentOffsetX = 0.5;
        });

        editor->look().setDeviceFrameStyle(DeviceFrameStyle::none);
        editor->look().updateDeviceFrameContentOffset(0.7, 0.2);
        editor->look().restoreLastDeviceFrameSelection();

        const ProjectLook& look = editor->project->look;
        EXPECT_EQ(look.deviceFrameStyle, DeviceFrameStyle::iPad);
        EXPECT_EQ(look.deviceFrameColorway, DeviceFrameColorway::purple);
        EXPECT_EQ(look.deviceFrameOrientation, testCase.restored);
        EXPECT_EQ(look.deviceFrameContentOffsetX, 0);
        EXPECT_EQ(look.deviceFrameContentOffsetY, 0);
    }
}

TEST(EditorViewModelDeviceFrame, OrientationCentresTheContentAndFitDoesNot)
{
    EditorSurroundings surroundings;
    const auto editor = openWith(surroundings, [](ProjectLook& look) {
        look.deviceFrameStyle = DeviceFrameStyle::iPad;
        look.deviceFrameContentOffsetX = 0.5;
        look.deviceFrameContentOffsetY = -0.5;
    });

    editor->look().setDeviceFrameContentFit(DeviceFrameContentFit::fit);
    EXPECT_EQ(editor->project->look.deviceFrameContentFit, DeviceFrameContentFit::fit);
    EXPECT_EQ(editor->project->look.deviceFrameContentOffsetX, 0.5);

    editor->look().setDeviceFrameOrientation(DeviceFrameOrientation::landscape);
    EXPECT_EQ(editor->project->look.deviceFrameOrientation, DeviceFrameOrientation::landscape);
    EXPECT_EQ(editor->project->look.deviceFrameContentOffsetX, 0);
    EXPECT_EQ(editor->project->look.deviceFrameContentOffsetY, 0);
}

TEST(EditorViewModelDeviceFrame, OffsetsAreClampedAndNonFiniteOnesIgnored)
{
    const double infinity = std::numeric_limits<double>::infinity();
    struct Case {
        const char* name;
        double x;
        double y;
        double storedX;
        double storedY;
        bool records;
    };
    const Case cases[] = {
        { "clamped", 3, -0.5, 1, -0.5, true },
        { "infinite x", infinity, 0.2, 0, 0, false },
        { "not a number", 0.2, std::nan(""), 0, 0, false },
        { "unchanged", 0, 0, 0, 0, false },
    };
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        EditorSurroundings surroundings;
        const auto editor = openWith(surroundings, [](ProjectLook& look) { look.deviceFrameStyle = DeviceFrameStyle::iPhone; });

        editor->look().updateDeviceFrameContentOffset(testCase.x, testCase.y);
        settle(surroundings);

        EXPECT_EQ(editor->project->look.deviceFrameContentOffsetX, testCase.storedX);
        EXPECT_EQ(editor->project->look.deviceFrameContentOffsetY, testCase.storedY);
        EXPECT_EQ(editor->undoManager().canUndo(), testCase.records);
    }
}

// A drag that moved is one undo step at once; one that came back to where it began files nothing.
TEST(EditorViewModelDeviceFrame, DragCommitsOnlyWhenItMoved)
{
    struct Case {
        const char* name;
        std::vector<std::pair<double, double>> moves;
        bool commits;
    };
    const Case cases[] = {
        { "moved", { { 0.2, 0 }, { 0.4, 0 } }, true },
        { "back where it began", {}, false },
    };
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        EditorSurroundings surroundings;
        const auto editor = openWith(surroundings, [](ProjectLook& look) { look.deviceFrameStyle = DeviceFrameStyle::iPhone; });

        editor->look().beginDeviceFrameOffsetDrag();
        EXPECT_TRUE(editor->previewCoordinator().activePreviewInteractions.contains(PreviewRefreshKind::look));
        for (const auto& [x, y] : testCase.moves)
            editor->look().updateDeviceFrameContentOffset(x, y);
        editor->look().endDeviceFrameOffsetDrag();

        EXPECT_FALSE(editor->previewCoordinator().activePreviewInteractions.contains(PreviewRefreshKind::look));
        EXPECT_FALSE(editor->look().deviceFrameOffsetDragStart());
        // Committed at once: no timer needs to run for the step to be there.
        EXPECT_EQ(editor->undoManager().canUndo(), testCase.commits);
        if (testCase.commits) {
            editor->undoManager().undo();
            EXPECT_EQ(editor->project->look.deviceFrameContentOffsetX, 0);
        }
    }
}

TEST(EditorViewModelDeviceFrame, NudgeMovesOnlyAlongAvailableAxes)
{
    struct Case {
        const char* name;
        DeviceFrameStyle style;
        DeviceFrameContentFit fit;
    };
    const Case cases[] = {
        { "fill on a phone", DeviceFrameStyle::iPhone, DeviceFrameContentFit::fill },
        { "fit on a phone", DeviceFrameStyle::iPhone, DeviceFrameContentFit::fit },
        { "no frame", DeviceFrameStyle::none, DeviceFrameContentFit::fill },
    };
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        EditorSurroundings surroundings;
        const auto editor = openWith(surroundings, [&](ProjectLook& look) {
            look.deviceFrameStyle = testCase.style;
            look.deviceFrameContentFit = testCase.fit;
        });
        const DeviceFrameOffsetAvailability availability = editor->look().deviceFrameOffsetAvailability();

        editor->look().nudgeDeviceFrameContentOffset(0.1, 0.1);

        EXPECT_EQ(editor->project->look.deviceFrameContentOffsetX, availability.canOffsetX ? 0.1 : 0);
        EXPECT_EQ(editor->project->look.deviceFrameContentOffsetY, availability.canOffsetY ? 0.1 : 0);
        if (testCase.fit == DeviceFrameContentFit::fit || testCase.style == DeviceFrameStyle::none)
            EXPECT_EQ(availability, DeviceFrameOffsetAvailability {});
        else
            EXPECT_TRUE(availability.canOffsetX || availability.canOffsetY);
    }
}

TEST(EditorViewModelDeviceFrame, ResetCentresTheContent)
{
    EditorSurroundings surroundings;
    const auto editor = openWith(surroundings, [](ProjectLook& look) {
        look.deviceFrameStyle = DeviceFrameStyle::iPhone;
        look.deviceFrameContentOffsetX = 0.3;
    });

    editor->look().resetDeviceFrameContentOffset();
    settle(surroundings);

    EXPECT_EQ(editor->project->look.deviceFrameContentOffsetX, 0);
    EXPECT_TRUE(editor->undoManager().canUndo());
}

}
