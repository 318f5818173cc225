#include "app/automation/tests/AppStateAutomationEditingFixture.h"
#include "app/editor/look/EditorLook.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace kestrovane::appStateAutomationAspectCropTests {

using namespace kestrovane;
using namespace kestrovane::test;

namespace {

using Options = AutomationEditingFixture::Options;

const std::string presetList = "auto, wide16x9, square1x1, classic4x3, vertical9x16, tall3x4, portrait4x5";
const std::string ratioList = "free, 1:1, 4:3, 3:2, 16:9, 9:16, 3:4";
const std::string sourceUnknownForCover = "this project's source size is not known yet, so \"fit\": \"cover\" cannot be turned into a crop: the metrics "
                                          "land a moment after the editor opens, so retry, or set the canvas with \"preset\" alone and send edit.crop "
                                          "yourself";

// What an asynchronous aspect answered, and the state's continuous time when it did.
struct AspectAnswer {
    int calls = 0;
    std::optional<AutomationProjectInfo> project;
    std::string error;
    double at = 0;
};

void setAspect(AutomationEditingFixture& fixture, std::optional<std::string> preset, std::optional<std::string> fit, AspectAnswer& answer)
{
    const double start = fixture.surroundings.clock.continuousNow();
    fixture.state->automationSetAspect(preset, fit, [&, start](AutomationHandlerResult<AutomationProjectInfo> outcome) {
        ++answer.calls;
        answer.at = fixture.surroundings.clock.continuousNow() - start;
        try {
            answer.project = outcome.take();
        } catch (const AutomationCommandError& error) {
            answer.error = error.description();
        }
    });
    fixture.runWaits();
}

void expectNear(const std::optional<CodableRect>& actual, const Rect& expected)
{
    ASSERT_TRUE(actual);
    expectNearRect(Rect { actual->x, actual->y, actual->width, actual->height }, expected, 1e-9);
}

}

TEST(AppStateAutomationCanvasRatioCrop, NamesMatchTrimmedInAnyCaseAndRefusalsQuoteTheTextAsReceived)
{
    EXPECT_EQ(AppStateAutomation::automationAspectPreset(" Wide16x9 "), ExportPreset::wide16x9);
    EXPECT_EQ(AppStateAutomation::automationAspectPreset("\tAUTO\n"), ExportPreset::automatic);
    EXPECT_EQ(AppStateAutomation::automationAspectFit(std::nullopt), AutomationAspectFit::contain);
    EXPECT_EQ(AppStateAutomation::automationAspectFit(" Cover"), AutomationAspectFit::cover);
    EXPECT_EQ(AppStateAutomation::automationCropRatio("FREE"), CropRatioPreset::free);
    EXPECT_EQ(AppStateAutomation::automationCropRatio(" 9:16 "), CropRatioPreset::r9_16);
    EXPECT_EQ(editFailure([] { AppStateAutomation::automationAspectPreset("16:9"); }), "\"preset\" must be one of: " + presetList + " (got 16:9)");
    EXPECT_EQ(editFailure([] { AppStateAutomation::automationAspectFit(" fill "); }), "\"fit\" must be one of: contain, cover (got  fill )");
    EXPECT_EQ(editFailure([] { AppStateAutomation::automationAspectFit(""); }), "\"fit\" must be one of: contain, cover (got )");
    EXPECT_EQ(editFailure([] { AppStateAutomation::automationCropRatio("5:4"); }), "\"ratio\" must be one of: " + ratioList + " (got 5:4)");
}

TEST(AppStateAutomationCanvasRatioCrop, ContainChangesTheCanvasInOneStepAndLeavesTheCrop)
{
    for (const auto& fit : { std::optional<std::string>(), std::optional<std::string>("contain") }) {
        SCOPED_TRACE(fit.value_or("no fit"));
        AutomationEditingFixture fixture(Options { .crop = CodableRect { 0.1, 0.1, 0.5, 0.5 } });
        auto& editor = *fixture.editor;
        const auto info = fixture.state->automationSetAspect(" Wide16x9 ", fit, editor);
        EXPECT_EQ(*editor.look().exportPreset(), ExportPreset::wide16x9);
        EXPECT_EQ(info.aspect, "wide16x9");
        EXPECT_EQ(editor.project->videoCropRect, (CodableRect { 0.1, 0.1, 0.5, 0.5 }));
        EXPECT_EQ(fixture.undoAllFiledSteps(), 1);
        EXPECT_EQ(*editor.look().exportPreset(), ExportPreset::automatic);
    }
}

TEST(AppStateAutomationCanvasRatioCrop, CoverCropsAnUncroppedFrameToTheLargestCentredRectangleInOneStepWithThePreset)
{
    AutomationEditingFixture fixture;
    auto& editor = *fixture.editor;
    fixture.state->automationSetAspect("square1x1", "cover", editor);
    EXPECT_EQ(*editor.look().exportPreset(), ExportPreset::square1x1);
    // A square of a 1920 x 1080 frame is 1080 wide: 0.5625 of the width, centred.
    expectNear(editor.project->videoCropRect, Rect { 0.21875, 0, 0.5625, 1 });
    EXPECT_EQ(fixture.undoAllFiledSteps(), 1);
    EXPECT_FALSE(editor.project->videoCropRect);
    EXPECT_EQ(*editor.look().exportPreset(), ExportPreset::automatic);
}

TEST(AppStateAutomationCanvasRatioCrop, RefusedAspectsChangeNeitherTheProjectNorItsHistory)
{
    struct Case {
        const char* name;
        Options options;
        std::string preset;
        std::optional<std::string> fit;
        std::string message;
    };
    const std::vector<Case> cases = {
        { "a ratio for a preset", {}, "16:9", std::nullopt, "\"preset\" must be one of: " + presetList + " (got 16:9)" },
        { "an unknown fit", {}, "square1x1", "stretch", "\"fit\" must be one of: contain, cover (got stretch)" },
        { "cover with auto", {}, " Auto", "cover",
            "\"fit\": \"cover\" needs a preset with a fixed ratio to crop to, and  Auto follows the source instead. Use one of: wide16x9, square1x1, "
            "classic4x3, vertical9x16, tall3x4, portrait4x5, or leave \"fit\" out to keep the whole picture" },
        { "cover on a screenshot", { .mediaKind = MediaKind::screenshot }, "wide16x9", "cover",
            "\"fit\": \"cover\" crops the source, which needs a video project; this is a screenshot project. A screenshot crop rewrites the image "
            "pixels instead of storing a rect, so frame a still with shot {area} / shot {windowArea} and set the canvas shape with \"preset\" alone" },
        { "cover before the source is measured", { .sourceAspectRatio = std::nullopt }, "wide16x9", "cover", sourceUnknownForCover },
        { "cover with a source of no shape", { .sourceAspectRatio = 0 }, "wide16x9", "cover", sourceUnknownForCover },
        { "cover with a source ratio that is not finite", { .sourceAspectRatio = std::numeric_limits<double>::infinity() }, "wide16x9", "cover",
            sourceUnknownForCover },
    };
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        AutomationEditingFixture fixture(testCase.options);
        const auto before = fixture.snapshot();
        EXPECT_EQ(editFailure([&] { fixture.state->automationSetAspect(testCase.preset, testCase.fit, *fixture.editor); }), testCase.message);
        EXPECT_EQ(fixture.snapshot(), before);
        EXPECT_EQ(*fixture.editor->look().exportPreset(), ExportPreset::automatic);
        EXPECT_FALSE(fixture.editor->undoManager().canUndo());
    }
}

TEST(AppStateAutomationCanvasRatioCrop, CoverWaitsTwentyPollsForTheSourceShapeBeforeThePresetIsLookedAt)
{
    struct Case {
        const char* name;
        std::string preset;
        std::optional<double> measuredAt;
        double answeredAt;
        std::string error;
    };
    const std::vector<Case> cases = {
        { "never measured", "wide16x9", std::nullopt, 2.0, sourceUnknownForCover },
        { "an unknown preset fails only after the wait", "16:9", std::nullopt, 2.0, "\"preset\" must be one of: " + presetList + " (got 16:9)" },
        { "measured during the wait", "square1x1", 0.35, 0.4, "" },
    };
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        AutomationEditingFixture fixture(Options { .sourceAspectRatio = std::nullopt });
        if (testCase.measuredAt) {
            fixture.surroundings.executor.postAfter(*testCase.measuredAt, [&] { fixture.editor->sourceAspectRatio.set(16.0 / 9); });
        }
        AspectAnswer answer;
        setAspect(fixture, testCase.preset, "cover", answer);
        EXPECT_EQ(answer.calls, 1);
        EXPECT_NEAR(answer.at, testCase.answeredAt, 1e-9);
        EXPECT_EQ(answer.error, testCase.error);
        EXPECT_EQ(answer.project.has_value(), testCase.error.empty());
    }
}

TEST(AppStateAutomationCanvasRatioCrop, ContainAndAKnownSourceAnswerWithoutWaiting)
{
    for (const auto& fit : { std::optional<std::string>(), std::optional<std::string>("cover") }) {
        SCOPED_TRACE(fit.value_or("no fit"));
        AutomationEditingFixture fixture;
        AspectAnswer answer;
        setAspect(fixture, "classic4x3", fit, answer);
        EXPECT_EQ(answer.calls, 1);
        EXPECT_EQ(answer.at, 0);
        ASSERT_TRUE(answer.project);
        EXPECT_EQ(*fixture.editor->look().exportPreset(), ExportPreset::classic4x3);
    }
    // Without a source shape contain does not wait either.
    AutomationEditingFixture unmeasured(Options { .sourceAspectRatio = std::nullopt });
    AspectAnswer answer;
    setAspect(unmeasured, "classic4x3", "contain", answer);
    EXPECT_EQ(answer.at, 0);
    EXPECT_TRUE(answer.project);
}

TEST(AppStateAutomationCanvasRatioCrop, TheSourceWaitLooksBeforeEachPauseAndNotAfterTheLast)
{
    struct Case {
        const char* name;
        int attempts;
        std::optional<double> measuredAt;
        double answeredAt;
    };
    const Case cases[] = {
        { "no attempts", 0, std::nullopt, 0 },
        { "a negative count", -3, std::nullopt, 0 },
        { "one attempt sleeps once", 1, std::nullopt, 0.1 },
        { "twenty attempts", 20, std::nullopt, 2.0 },
        // Measured just after the third look: the fourth look sees it.
        { "measured between looks", 20, 0.25, 0.3 },
        // Measured during the last pause: nobody looks again, the caller checks.
        { "measured during the last pause", 3, 0.25, 0.3 },
    };
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        AutomationEditingFixture fixture(Options { .sourceAspectRatio = std::nullopt });
        if (testCase.measuredAt)
            fixture.surroundings.executor.postAfter(*testCase.measuredAt, [&] { fixture.editor->sourceAspectRatio.set(1.5); });
        int calls = 0;
        double at = -1;
        const double start = fixture.surroundings.clock.continuousNow();
        fixture.state->automationAwaitSourceAspectRatio(*fixture.editor, testCase.attempts, 0.1, [&](AutomationHandlerResult<AutomationDone> outcome) {
            outcome.take();
            ++calls;
            at = fixture.surroundings.clock.continuousNow() - start;
        });
        fixture.runWaits();
        EXPECT_EQ(calls, 1);
        EXPECT_NEAR(at, testCase.answeredAt, 1e-9);
    }
}

TEST(AppStateAutomationCanvasRatioCrop, AnEditorClosedDuringTheWaitIsNotWaitedForAnyLonger)
{
    AutomationEditingFixture fixture(Options { .sourceAspectRatio = std::nullopt });
    std::optional<AutomationCommandError::Kind> failed;
    fixture.state->automationAwaitSourceAspectRatio(*fixture.editor, 20, 0.1, [&](AutomationHandlerResult<AutomationDone> outcome) {
        try {
            outcome.take();
        } catch (const AutomationCommandError& error) {
            failed = error.kind();
        }
    });
    fixture.surroundings.editorWindows.frontmost = nullptr;
    fixture.editor.reset();
    fixture.runWaits();
    EXPECT_EQ(failed, AutomationCommandError::Kind::noEditor);
}

TEST(AppStateAutomationCanvasRatioCrop, CropRectanglesAreStandardisedClippedOrRefusedWithTheRectangleAsReceived)
{
    struct Case {
        const char* name;
        AutomationRectInfo rect;
        std::optional<Rect> clipped;
        std::string message;
    };
    const std::string outside = ". A crop rect is 0-1 fractions of the recorded frame (0,0 = top-left, 1,1 = bottom-right), not pixels";
    const std::vector<Case> cases = {
        { "inside", { 0.1, 0.2, 0.5, 0.5 }, Rect { 0.1, 0.2, 0.5, 0.5 }, "" },
        { "hanging over the right edge", { 0.8, 0.1, 0.5, 0.5 }, Rect { 0.8, 0.1, 0.2, 0.5 }, "" },
        { "a negative width moves the origin", { 0.6, 0.1, -0.4, 0.5 }, Rect { 0.2, 0.1, 0.4, 0.5 }, "" },
        { "pixels", { 120, 0, 0.5, 0.5 }, std::nullopt, "\"rect\" is outside the frame: (120.0, 0.0, 0.5, 0.5)" + outside },
        { "above the frame", { 0.1, -0.2, 0.5, 0.5 }, std::nullopt, "\"rect\" is outside the frame: (0.1, -0.2, 0.5, 0.5)" + outside },
        { "a NaN coordinate", { std::nan(""), 0, 0.5, 0.5 }, std::nullopt, "\"rect\" is not a finite rect: (nan, 0.0, 0.5, 0.5)" },
        { "an infinite height", { 0, 0, 0.5, std::numeric_limits<double>::infinity() }, std::nullopt,
            "\"rect\" is not a finite rect: (0.0, 0.0, 0.5, inf)" },
        { "no width", { 0.1, 0.1, 0, 0.5 }, std::nullopt, "\"rect\" must have a width and height greater than 0" },
        { "a sliver", { 0, 0, 0.01, 0.5 }, std::nullopt,
            "\"rect\" keeps too little of the frame to be a crop: 0.01 x 0.5 after clipping to the frame, and each side must be greater than 0.01" },
        { "a sliver left after clipping", { 1, 0, 0.5, 0.5 }, std::nullopt,
            "\"rect\" keeps too little of the frame to be a crop: 0.0 x 0.5 after clipping to the frame, and each side must be greater than 0.01" },
    };
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        if (testCase.clipped)
            expectNearRect(AppStateAutomation::automationCropRect(testCase.rect), *testCase.clipped, 1e-12);
        else
            EXPECT_EQ(editFailure([&] { AppStateAutomation::automationCropRect(testCase.rect); }), testCase.message);
    }
}

TEST(AppStateAutomationCanvasRatioCrop, RefusedCropsChangeNeitherTheProjectNorItsHistory)
{
    struct Case {
        const char* name;
        Options options;
        AutomationCropRequest request;
        std::string message;
    };
    const AutomationRectInfo rect { 0.1, 0.1, 0.5, 0.5 };
    const std::vector<Case> cases = {
        { "nothing", {}, {},
            "edit.crop needs one of \"rect\" (the part of the source to keep, in 0-1 frame fractions), \"ratio\" (free, 1:1, 4:3, 3:2, 16:9, 9:16, 3:4) "
            "or \"clear\": true" },
        { "a rectangle and clear", {}, { rect, std::nullopt, true }, "edit.crop accepts exactly one of \"rect\", \"ratio\" or \"clear\"" },
        { "a ratio and clear false", {}, { std::nullopt, "1:1", false }, "edit.crop accepts exactly one of \"rect\", \"ratio\" or \"clear\"" },
        { "clear false", {}, { std::nullopt, std::nullopt, false },
            "\"clear\" must be true to remove the crop; send a \"rect\" or a \"ratio\" to set one" },
        { "a screenshot", { .mediaKind = MediaKind::screenshot }, { std::nullopt, std::nullopt, true },
            "edit.crop needs a video project; this is a screenshot project. A screenshot crop rewrites the image pixels instead of storing a rect, so "
            "it can neither be replaced absolutely nor cleared: set \"aspect\" for the canvas shape, or capture just the region you want with shot "
            "{area}" },
        { "pixels", {}, { AutomationRectInfo { 120, 0, 0.5, 0.5 }, std::nullopt, std::nullopt },
            "\"rect\" is outside the frame: (120.0, 0.0, 0.5, 0.5). A crop rect is 0-1 fractions of the recorded frame (0,0 = top-left, 1,1 = "
            "bottom-right), not pixels" },
        { "an unknown ratio", {}, { std::nullopt, "5:4", std::nullopt }, "\"ratio\" must be one of: " + ratioList + " (got 5:4)" },
        { "a fixed ratio before the source is measured", { .sourceAspectRatio = std::nullopt }, { std::nullopt, "4:3", std::nullopt },
            "this project's source size is not known yet, so \"ratio\" cannot be turned into a crop: the metrics land a moment after the editor "
            "opens, so retry, or send an exact \"rect\"" },
    };
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        auto options = testCase.options;
        options.crop = CodableRect { 0.2, 0.2, 0.4, 0.4 };
        AutomationEditingFixture fixture(options);
        const auto before = fixture.snapshot();
        EXPECT_EQ(editFailure([&] { fixture.state->automationSetCrop(testCase.request, *fixture.editor); }), testCase.message);
        EXPECT_EQ(fixture.snapshot(), before);
        EXPECT_FALSE(fixture.editor->undoManager().canUndo());
    }
}

TEST(AppStateAutomationCanvasRatioCrop, EachCropIsOneUndoStep)
{
    struct Case {
        const char* name;
        Options options;
        AutomationCropRequest request;
        std::optional<Rect> crop;
        int steps;
    };
    const std::vector<Case> cases = {
        { "a rectangle", {}, { AutomationRectInfo { 0.8, 0.1, 0.5, 0.5 }, std::nullopt, std::nullopt }, Rect { 0.8, 0.1, 0.2, 0.5 }, 1 },
        { "a fixed ratio from the whole frame", {}, { std::nullopt, " 1:1 ", std::nullopt }, Rect { 0.21875, 0, 0.5625, 1 }, 1 },
        { "clear", { .crop = CodableRect { 0.2, 0.2, 0.4, 0.4 } }, { std::nullopt, std::nullopt, true }, std::nullopt, 1 },
        { "clear with no crop", {}, { std::nullopt, std::nullopt, true }, std::nullopt, 0 },
        { "free in capitals, even unmeasured", { .sourceAspectRatio = std::nullopt, .crop = CodableRect { 0.2, 0.2, 0.4, 0.4 } },
            { std::nullopt, "FREE", std::nullopt }, Rect { 0.2, 0.2, 0.4, 0.4 }, 0 },
    };
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        AutomationEditingFixture fixture(testCase.options);
        auto& editor = *fixture.editor;
        const auto before = editor.project->videoCropRect;
        const auto info = fixture.state->automationSetCrop(testCase.request, editor);
        if (testCase.crop) {
            expectNear(editor.project->videoCropRect, *testCase.crop);
            ASSERT_TRUE(info.crop);
            EXPECT_NEAR(info.crop->width, testCase.crop->width, 1e-9);
        } else {
            EXPECT_FALSE(editor.project->videoCropRect);
        }
        EXPECT_EQ(fixture.undoAllFiledSteps(), testCase.steps);
        if (before)
            expectNear(editor.project->videoCropRect, Rect { before->x, before->y, before->width, before->height });
        else
            EXPECT_FALSE(editor.project->videoCropRect);
    }
}

}
