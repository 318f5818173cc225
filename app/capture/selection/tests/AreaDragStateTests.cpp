#include "app/capture/selection/AreaDragState.h"
#include "app/capture/selection/tests/SelectionTestScreens.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace areaDragStateTests {

using namespace kestrovane;
using namespace kestrovane::test;

namespace {

using Screen = ScreenCoordinateHelpers::Screen;
using Handle = AreaSelectionHandle;

const double notANumber = std::numeric_limits<double>::quiet_NaN();
const double infinity = std::numeric_limits<double>::infinity();

std::unique_ptr<AreaDragState> makeState(std::vector<Screen> screens = bothScreens())
{
    return std::make_unique<AreaDragState>(AreaDragState::Services { tenPointsACharacter, [screens] { return screens; } });
}

// Counts every notification of the state's properties.
struct Notifications {
    explicit Notifications(const AreaDragState& state)
        : connection(state.objectWillChange().connect([this] { ++count; }))
    {
    }
    int count = 0;
    Connection connection;
};

}

TEST(AreaDragStateTests, ASelectionExistsOnlyOnceTheCornersAreMoreThanTwoPointsApart)
{
    struct Case {
        std::string name;
        Point start;
        Point current;
        std::optional<Rect> selection;
    };
    const std::vector<Case> cases {
        { "two points apart on both axes", { 100, 100 }, { 102, 102 }, std::nullopt },
        { "just over two points across", { 100, 100 }, { 102.25, 100 }, Rect { 100, 100, 2.25, 0 } },
        { "three by one", { 100, 100 }, { 103, 101 }, Rect { 100, 100, 3, 1 } },
        { "one by three, drawn downward and left", { 100, 100 }, { 99, 97 }, Rect { 99, 97, 1, 3 } },
        { "drawn toward the bottom left", { 500, 400 }, { 100, 100 }, Rect { 100, 100, 400, 300 } },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto state = makeState();
        state->beginSelection(c.start, std::nullopt);
        state->updateSelection(c.current);
        EXPECT_EQ(state->selectionRect(), c.selection);
    }
    EXPECT_EQ(makeState()->selectionRect(), std::nullopt);
}

TEST(AreaDragStateTests, StoringASelectionWritesEveryPropertyAndForgetsTypedSizesAndTheGuide)
{
    auto state = makeState();
    state->setSnapCandidates({ { { 100, 100, 400, 300 } } });
    state->beginSelection({ 100, 100 }, primaryScreen());
    state->updateSelection({ 500, 400 });
    ASSERT_EQ(*state->snapGuideRect(), (Rect { 100, 100, 400, 300 }));
    state->setPendingWidthPixels(640);
    state->setPendingHeightPixels(480);
    state->setShowTooSmallHint(true);

    Notifications notifications(*state);
    state->setSelection({ 700, 600, -200, -100 }, retinaScreen(), false);
    EXPECT_EQ(*state->startPoint(), (Point { 500, 500 }));
    EXPECT_EQ(*state->currentPoint(), (Point { 700, 600 }));
    EXPECT_EQ(state->selectionRect(), (Rect { 500, 500, 200, 100 }));
    EXPECT_EQ(state->anchorScreen(), retinaScreen());
    EXPECT_FALSE(*state->isDragging());
    EXPECT_FALSE(*state->showTooSmallHint());
    EXPECT_EQ(*state->snapGuideRect(), std::nullopt);
    EXPECT_EQ(state->pendingWidthPixels(), std::nullopt);
    EXPECT_EQ(state->pendingHeightPixels(), std::nullopt);
    // Both corners, the flag, the hint and the guide that was shown.
    EXPECT_EQ(notifications.count, 5);

    // The same rectangle again still notifies: the overlays rely on every store redrawing them.
    state->setSelection({ 500, 500, 200, 100 }, retinaScreen(), false);
    EXPECT_EQ(notifications.count, 9);

    // A gesture step that changes nothing is not written; half a point off is still nothing.
    state->setSelection({ 500, 500, 200, 100 }, retinaScreen(), true);
    const int before = notifications.count;
    state->moveSelection({ 500, 500, 200, 100 }, 0.5, -0.5, std::nullopt);
    EXPECT_EQ(notifications.count, before);
    state->moveSelection({ 500, 500, 200, 100 }, 0.75, 0, std::nullopt);
    EXPECT_GT(notifications.count, before);
    EXPECT_EQ(state->selectionRect(), (Rect { 500.75, 500, 200, 100 }));
}

TEST(AreaDragStateTests, ResetForgetsTheSelectionButNotTheHint)
{
    auto state = makeState();
    state->setSelection({ 100, 100, 300, 200 }, primaryScreen(), true);
    state->setPendingWidthPixels(300);
    state->setShowTooSmallHint(true);
    state->reset();
    EXPECT_EQ(*state->startPoint(), std::nullopt);
    EXPECT_EQ(*state->currentPoint(), std::nullopt);
    EXPECT_EQ(state->selectionRect(), std::nullopt);
    EXPECT_EQ(state->anchorScreen(), std::nullopt);
    EXPECT_EQ(state->pendingWidthPixels(), std::nullopt);
    EXPECT_FALSE(*state->isDragging());
    EXPECT_TRUE(*state->showTooSmallHint());
}

TEST(AreaDragStateTests, DrawingIsClampedToItsScreenAndIgnoresAStartDuringAGesture)
{
    auto state = makeState();
    state->beginSelection({ -50, 2000 }, primaryScreen());
    EXPECT_EQ(*state->startPoint(), (Point { 0, 1080 }));
    EXPECT_TRUE(*state->isDragging());
    EXPECT_EQ(state->anchorScreen(), primaryScreen());

    state->updateSelection({ 2500, 300 });
    EXPECT_EQ(state->selectionRect(), (Rect { 0, 300, 1920, 780 }));

    // A second start while drawing changes nothing.
    Notifications notifications(*state);
    state->beginSelection({ 2100, 100 }, retinaScreen());
    EXPECT_EQ(notifications.count, 0);
    EXPECT_EQ(state->anchorScreen(), primaryScreen());

    // Moves under half a point on both axes are dropped; half a point on one axis is taken.
    state->updateSelection({ 1919.6, 300.4 });
    EXPECT_EQ(notifications.count, 0);
    state->updateSelection({ 1000, 299.5 });
    EXPECT_EQ(*state->currentPoint(), (Point { 1000, 299.5 }));
}

TEST(AreaDragStateTests, EachHandleStopsTenPointsShortOfTheOppositeEdge)
{
    const Rect original { 100, 100, 200, 100 };
    struct Case {
        Handle handle;
        Point pointer;
        Rect resized;
    };
    // Every handle dragged well past the opposite corner or edge.
    const std::vector<Case> cases {
        { Handle::topLeft, { 400, 50 }, { 290, 100, 10, 10 } },
        { Handle::top, { 150, 50 }, { 100, 100, 200, 10 } },
        { Handle::topRight, { 50, 50 }, { 100, 100, 10, 10 } },
        { Handle::right, { 50, 150 }, { 100, 100, 10, 100 } },
        { Handle::bottomRight, { 50, 300 }, { 100, 190, 10, 10 } },
        { Handle::bottom, { 150, 300 }, { 100, 190, 200, 10 } },
        { Handle::bottomLeft, { 400, 300 }, { 290, 190, 10, 10 } },
        { Handle::left, { 400, 150 }, { 290, 100, 10, 100 } },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.handle));
        auto state = makeState();
        state->resizeSelection(c.handle, original, c.pointer, primaryScreen());
        EXPECT_EQ(state->selectionRect(), c.resized);
        EXPECT_TRUE(*state->isDragging());
        EXPECT_EQ(state->anchorScreen(), primaryScreen());
    }

    auto state = makeState();
    state->resizeSelection(Handle::topLeft, original, { 50, 250 }, primaryScreen());
    EXPECT_EQ(state->selectionRect(), (Rect { 50, 100, 250, 150 }));
    // A pointer beyond the screen counts at the screen's edge.
    state->resizeSelection(Handle::right, original, { 5000, 150 }, primaryScreen());
    EXPECT_EQ(state->selectionRect(), (Rect { 100, 100, 1820, 100 }));
    // Without a screen the anchor screen keeps the selection, and nothing is clamped.
    state->resizeSelection(Handle::bottom, original, { 150, -500 }, std::nullopt);
    EXPECT_EQ(state->selectionRect(), (Rect { 100, -500, 200, 700 }));
    EXPECT_EQ(state->anchorScreen(), primaryScreen());
}

TEST(AreaDragStateTests, AMovedSelectionStopsAtTheEdgesOfTheScreenItLandsOn)
{
    const Rect original { 100, 100, 200, 100 };
    struct Case {
        std::string name;
        Rect rect;
        double dx;
        double dy;
        std::optional<Screen> screen;
        Rect moved;
    };
    const std::vector<Case> cases {
        { "inside", original, 50, 30, primaryScreen(), { 150, 130, 200, 100 } },
        { "against the left edge", original, -500, 0, primaryScreen(), { 0, 100, 200, 100 } },
        { "against the right edge", original, 2000, 0, primaryScreen(), { 1720, 100, 200, 100 } },
        { "against the bottom edge", original, 0, -500, primaryScreen(), { 100, 0, 200, 100 } },
        { "against the top edge", original, 0, 2000, primaryScreen(), { 100, 980, 200, 100 } },
        { "half off the other screen's top", original, 2000, 750, retinaScreen(), { 2100, 800, 200, 100 } },
        { "onto the other screen, wholly", original, 1750, 0, retinaScreen(), { 1920, 100, 200, 100 } },
        { "larger than the screen", { -100, -100, 3000, 2000 }, 0, 0, primaryScreen(), { 0, 0, 1920, 1080 } },
        { "smaller than the minimum", { 100, 100, 4, 40 }, 0, 0, primaryScreen(), { 100, 100, 10, 40 } },
        { "without any screen, unclamped", original, -500, -500, std::nullopt, { -400, -400, 200, 100 } },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto state = makeState();
        state->moveSelection(c.rect, c.dx, c.dy, c.screen);
        EXPECT_EQ(state->selectionRect(), c.moved);
        EXPECT_EQ(state->anchorScreen(), c.screen);
        EXPECT_TRUE(*state->isDragging());
    }
}

TEST(AreaDragStateTests, APixelSizeKeepsTheBottomLeftCornerAndStaysOnItsScreen)
{
    struct Case {
        std::string name;
        Rect selection;
        std::optional<Screen> anchor;
        std::optional<std::int64_t> widthPixels;
        std::optional<std::int64_t> heightPixels;
        std::optional<Screen> screen;
        Rect sized;
    };
    const std::vector<Case> cases {
        // 100.25 points are 200.5 pixels, rounded to 201: 100.5 points.
        { "a width at scale 2, the height rounded to whole pixels", { 2020, 100, 500, 100.25 }, std::nullopt, 1920, std::nullopt, retinaScreen(),
            { 2020, 100, 960, 100.5 } },
        { "a height past the top moves the rectangle down", { 2020, 100, 500, 100 }, std::nullopt, std::nullopt, 1700, retinaScreen(),
            { 2020, 50, 500, 850 } },
        { "a width of 0 is one pixel, then the 10-point minimum", { 100, 100, 300, 200 }, std::nullopt, 0, std::nullopt, primaryScreen(),
            { 100, 100, 10, 200 } },
        { "a negative width is one pixel too", { 100, 100, 300, 200 }, std::nullopt, -40, 30, primaryScreen(), { 100, 100, 10, 30 } },
        { "wider than the screen", { 100, 100, 300, 200 }, std::nullopt, 5000, std::nullopt, primaryScreen(), { 0, 100, 1920, 200 } },
        { "on the anchor screen when none is given", { 2020, 100, 500, 100 }, retinaScreen(), 400, std::nullopt, std::nullopt,
            { 2020, 100, 200, 100 } },
        { "on the screen of its centre without an anchor", { 2020, 100, 500, 100 }, std::nullopt, 400, std::nullopt, std::nullopt,
            { 2020, 100, 200, 100 } },
        { "a half pixel rounds away from zero", { 100, 100, 300.5, 200 }, std::nullopt, std::nullopt, std::nullopt, primaryScreen(),
            { 100, 100, 301, 200 } },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto state = makeState();
        state->setSelection(c.selection, c.anchor, false);
        state->setPendingWidthPixels(123);
        state->setSelectionPixelSize(c.widthPixels, c.heightPixels, c.screen);
        EXPECT_EQ(state->selectionRect(), c.sized);
        EXPECT_FALSE(*state->isDragging());
        EXPECT_EQ(state->pendingWidthPixels(), std::nullopt);
    }

    // Without any screen the scale is 1 and nothing is clamped.
    auto screenless = makeState({});
    screenless->setSelection({ 100, 100, 300, 200 }, std::nullopt, false);
    screenless->setSelectionPixelSize(0, 5000, std::nullopt);
    EXPECT_EQ(screenless->selectionRect(), (Rect { 100, 100, 1, 5000 }));
    EXPECT_EQ(screenless->anchorScreen(), std::nullopt);

    // Without a selection nothing happens.
    auto empty = makeState();
    Notifications notifications(*empty);
    empty->setSelectionPixelSize(640, 480, primaryScreen());
    EXPECT_EQ(notifications.count, 0);
    EXPECT_EQ(empty->selectionRect(), std::nullopt);
}

TEST(AreaDragStateTests, TheBarSizeStartsAsTheScreenshotEstimateAndTakesOnlyRealChanges)
{
    auto state = makeState();
    const Size estimate = AreaSelectionInteractionMetrics::estimatedActionBarSize(AreaSelectionMode::screenshot, tenPointsACharacter);
    EXPECT_EQ(*state->actionBarSize(), estimate);
    struct Step {
        std::string name;
        Size measured;
        Size recorded;
    };
    const std::vector<Step> steps {
        { "half a point wider is no change", { estimate.width + 0.5, estimate.height }, estimate },
        { "more than half a point is taken, rounded up", { estimate.width + 0.6, estimate.height }, { estimate.width + 1, estimate.height } },
        { "a zero width is ignored", { 0, 40 }, { estimate.width + 1, estimate.height } },
        { "a negative height is ignored", { 300, -1 }, { estimate.width + 1, estimate.height } },
        { "not a number is ignored", { notANumber, 40 }, { estimate.width + 1, estimate.height } },
        { "an infinite width is ignored", { infinity, 40 }, { estimate.width + 1, estimate.height } },
        { "a taller bar alone is taken", { estimate.width + 1, 60.2 }, { estimate.width + 1, 61 } },
        { "a smaller bar", { 280.1, 44 }, { 281, 44 } },
    };
    for (const auto& step : steps) {
        SCOPED_TRACE(step.name);
        state->setActionBarSize(step.measured);
        EXPECT_EQ(*state->actionBarSize(), step.recorded);
    }
}

TEST(AreaDragStateTests, TheSnapGuideFollowsTheDrawingKeepsItsWindowAndClearsOnAnyOtherGesture)
{
    const Rect window { 100, 100, 400, 300 };
    const Rect neighbour { 110, 100, 420, 300 };
    auto state = makeState();
    state->setSnapCandidates({ { window }, { neighbour } });
    state->beginSelection({ 100, 100 }, primaryScreen());
    state->updateSelection({ 300, 200 });
    EXPECT_EQ(*state->snapGuideRect(), std::nullopt);
    state->updateSelection({ 500, 400 });
    EXPECT_EQ(*state->snapGuideRect(), window);
    // The guide is a proposal: the drawn rectangle stays as drawn.
    EXPECT_EQ(state->selectionRect(), window);

    // Drawn out to 430 wide the neighbour fits better, but the window taken is kept while it passes
    // the looser test.
    state->updateSelection({ 530, 400 });
    EXPECT_EQ(*state->snapGuideRect(), window);
    auto fresh = makeState();
    fresh->setSnapCandidates({ { window }, { neighbour } });
    fresh->beginSelection({ 100, 100 }, primaryScreen());
    fresh->updateSelection({ 530, 400 });
    EXPECT_EQ(*fresh->snapGuideRect(), neighbour);

    // A guide is written only when it changes.
    Notifications notifications(*state);
    state->updateSelection({ 531, 400 });
    EXPECT_EQ(notifications.count, 1);

    // Without dragging there is no guide.
    state->setDragging(false);
    state->updateSelection({ 500, 401 });
    EXPECT_EQ(*state->snapGuideRect(), std::nullopt);

    // The first resize or move step clears it.
    fresh->resizeSelection(Handle::right, window, { 520, 200 }, primaryScreen());
    EXPECT_EQ(*fresh->snapGuideRect(), std::nullopt);
    fresh->setDragging(false);
    fresh->beginSelection({ 100, 100 }, primaryScreen());
    fresh->updateSelection({ 500, 400 });
    ASSERT_EQ(*fresh->snapGuideRect(), window);
    fresh->moveSelection(window, 5, 5, primaryScreen());
    EXPECT_EQ(*fresh->snapGuideRect(), std::nullopt);
}

TEST(AreaDragStateTests, ValuesThatAreNotFiniteLeaveTheStateAsItWas)
{
    auto state = makeState();
    state->setSelection({ 100, 100, 300, 200 }, primaryScreen(), true);
    Notifications notifications(*state);
    state->setSelection({ notANumber, 100, 300, 200 }, retinaScreen(), false);
    state->setSelection({ 100, 100, infinity, 200 }, retinaScreen(), false);
    state->updateSelection({ notANumber, 10 });
    state->resizeSelection(Handle::top, { 100, 100, 300, 200 }, { 10, infinity }, primaryScreen());
    state->resizeSelection(Handle::top, { 100, notANumber, 300, 200 }, { 10, 10 }, primaryScreen());
    state->moveSelection({ 100, 100, 300, 200 }, notANumber, 0, primaryScreen());
    state->moveSelection({ 100, 100, 300, 200 }, 0, -infinity, primaryScreen());
    EXPECT_EQ(notifications.count, 0);
    EXPECT_EQ(state->selectionRect(), (Rect { 100, 100, 300, 200 }));
    EXPECT_EQ(state->anchorScreen(), primaryScreen());

    auto empty = makeState();
    empty->beginSelection({ infinity, 0 }, primaryScreen());
    EXPECT_FALSE(*empty->isDragging());
    EXPECT_EQ(*empty->startPoint(), std::nullopt);
}

}
