#include "app/editor/look/EditorLook.h"
#include "app/editor/screenshot/EditorScreenshot.h"
#include "app/editor/tests/EditorTestSupport.h"
#include "platform/paths/Paths.h"
#include "tests/support/TemporaryDirectory.h"

#include <QImage>
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>

namespace editorLookTests {

using namespace kestrovane;
using namespace kestrovane::test;

namespace {

std::shared_ptr<EditorViewModel> openWithLook(EditorSurroundings& surroundings, const std::function<void(ProjectLook&)>& change)
{
    Project project = makeProject(*surroundings.preferences.defaults);
    change(project.look);
    return surroundings.open(project);
}

void expectPoint(const Point& point, double x, double y)
{
    EXPECT_NEAR(point.x, x, 1e-12);
    EXPECT_NEAR(point.y, y, 1e-12);
}

}

// Two or more stored colours are the gradient; fewer leave it to the preset.
TEST(EditorViewModelLook, GradientColoursFallBackToThePreset)
{
    struct Case {
        const char* name;
        std::optional<std::vector<RGBAColor>> stored;
        bool usesStored;
    };
    const Case cases[] = {
        { "none stored", std::nullopt, false },
        { "one stored", std::vector<RGBAColor> { { 1, 0, 0, 1 } }, false },
        { "two stored", std::vector<RGBAColor> { { 1, 0, 0, 1 }, { 0, 0, 1, 1 } }, true },
        { "three stored", std::vector<RGBAColor> { { 1, 0, 0, 1 }, { 0, 1, 0, 1 }, { 0, 0, 1, 1 } }, true },
    };
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        EditorSurroundings surroundings;
        const auto editor = openWithLook(surroundings, [&](ProjectLook& look) {
            look.canvasGradientPreset = CanvasGradientPreset::ocean;
            look.canvasGradientColors = testCase.stored;
        });
        EXPECT_EQ(editor->look().canvasGradientColors(),
            testCase.usesStored ? *testCase.stored : canvasGradientPresetColors(CanvasGradientPreset::ocean));
    }
}

// The gradient's axis turns with the angle: 0° runs from the bottom up, 90° from left to right, 135°
// from the upper left down to the lower right.
TEST(EditorViewModelLook, GradientFillRunsAlongTheAngle)
{
    struct Case {
        double angle;
        Point start;
        Point end;
    };
    const double half = 0.5 * std::sqrt(0.5);
    const Case cases[] = {
        { 0, { 0.5, 1 }, { 0.5, 0 } },
        { 90, { 0, 0.5 }, { 1, 0.5 } },
        { 135, { 0.5 - half, 0.5 - half }, { 0.5 + half, 0.5 + half } },
        { 180, { 0.5, 0 }, { 0.5, 1 } },
        { -90, { 1, 0.5 }, { 0, 0.5 } },
    };
    for (const auto& testCase : cases) {
        for (const auto mode : { CanvasBackgroundMode::gradient, CanvasBackgroundMode::meshGradient }) {
            SCOPED_TRACE(testing::Message() << testCase.angle << "° " << rawValue(mode));
            EditorSurroundings surroundings;
            const auto editor = openWithLook(surroundings, [&](ProjectLook& look) {
                look.canvasBackgroundMode = mode;
                look.canvasGradientAngle = testCase.angle;
                look.canvasGradientColors = std::vector<RGBAColor> { { 1.5, -1, 0.5, std::nan("") }, { std::nan(""), 0.25, 2, 0.5 } };
            });

            const auto fill = editor->look().canvasBackgroundFill();

            const auto* gradient = std::get_if<CanvasLinearGradientFill>(&fill);
            ASSERT_TRUE(gradient);
            EXPECT_EQ(gradient->colors, (std::vector<RGBAColor> { { 1, 0, 0.5, 1 }, { 0, 0.25, 1, 0.5 } }));
            expectPoint(gradient->startPoint, testCase.start.x, testCase.start.y);
            expectPoint(gradient->endPoint, testCase.end.x, testCase.end.y);
        }
    }
}

// A solid background fills with its normalised colour; a picture background with nothing, because the
// picture is drawn instead.
TEST(EditorViewModelLook, SolidAndPictureFills)
{
    struct Case {
        CanvasBackgroundMode mode;
        RGBAColor fill;
    };
    const Case cases[] = {
        { CanvasBackgroundMode::solid, { 1, 0.5, 0, 1 } },
        { CanvasBackgroundMode::preset, { 0, 0, 0, 0 } },
        { CanvasBackgroundMode::image, { 0, 0, 0, 0 } },
    };
    for (const auto& testCase : cases) {
        SCOPED_TRACE(std::string(rawValue(testCase.mode)));
        EditorSurroundings surroundings;
        const auto editor = openWithLook(surroundings, [&](ProjectLook& look) {
            look.canvasBackgroundMode = testCase.mode;
            look.canvasBackground = { 3, 0.5, -2, 1 };
        });
        EXPECT_EQ(editor->look().canvasBackgroundFill(), CanvasBackgroundFill(testCase.fill));
    }
}

// The preset's picture comes from the resources, and follows the preset; a selected custom picture that
// cannot be read shows nothing rather than the preset.
TEST(EditorViewModelLook, ThePictureBehindTheContent)
{
    TemporaryDirectory tree;
    Paths::ScopedOverrides overrides { Paths::Overrides { .installTree = tree.path() } };
    const auto images = tree / "share" / "kestrovane" / "images";
    std::filesystem::create_directories(images);
    for (const auto& [name, width] : { std::pair { "preset_bg_gloss0.png", 10 }, std::pair { "preset_bg_aqua5.png", 20 } }) {
        QImage picture(width, 5, QImage::Format_ARGB32_Premultiplied);
        picture.fill(Qt::red);
        ASSERT_TRUE(picture.save(QString::fromStdString((images / name).string())));
    }
    EditorSurroundings surroundings;
    const auto editor = openWithLook(surroundings, [](ProjectLook& look) { look.canvasBackgroundPreset = CanvasBackgroundPreset::gloss0; });

    ASSERT_TRUE(editor->look().presetBackgroundNSImage());
    EXPECT_EQ(editor->look().presetBackgroundNSImage()->width(), 10);
    editor->look().setCanvasBackgroundPreset(CanvasBackgroundPreset::aqua5);
    ASSERT_TRUE(editor->look().presetBackgroundNSImage());
    EXPECT_EQ(editor->look().presetBackgroundNSImage()->width(), 20);
    editor->look().setCanvasBackgroundPreset(CanvasBackgroundPreset::shadow0);
    EXPECT_FALSE(editor->look().presetBackgroundNSImage());

    editor->look().setCanvasBackgroundPreset(CanvasBackgroundPreset::aqua5);
    editor->look().setCanvasCustomBackgroundURL(Url::fileUrl((tree / "gone.png").string()));
    EXPECT_FALSE(editor->look().presetBackgroundNSImage());
}

TEST(EditorViewModelLook, CursorDataNeedsRecordedSamples)
{
    struct Case {
        const char* name;
        std::optional<CursorRecording> recording;
        bool hasData;
    };
    const Case cases[] = {
        { "no recording", std::nullopt, false },
        { "no samples", CursorRecording(60, { 100, 100 }, { 100, 100 }, std::nullopt, {}), false },
        { "samples", CursorRecording(60, { 100, 100 }, { 100, 100 }, std::nullopt, { CursorSample { .timestamp = 0, .x = 0.5, .y = 0.5 } }),
            true },
    };
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        EditorSurroundings surroundings;
        Project project = makeProject(*surroundings.preferences.defaults);
        project.cursorRecording = testCase.recording;
        const auto editor = surroundings.open(project);
        EXPECT_EQ(editor->look().hasCursorData(), testCase.hasData);
    }
}

// A video loads until its first preview bootstrap ends, or until both the player and the preview host
// are ready; a screenshot until its picture or its load error is there. Picture backgrounds wait for
// the media, colours do not.
TEST(EditorViewModelLook, PreviewMediaLoading)
{
    struct Case {
        const char* name;
        MediaKind kind;
        std::function<void(EditorViewModel&)> state;
        bool loading;
    };
    const Case cases[] = {
        { "video at start", MediaKind::video, [](auto&) { }, true },
        { "video with player only", MediaKind::video, [](auto& e) { e.isPlayerReady.set(true); }, true },
        { "video with host only", MediaKind::video, [](auto& e) { e.isPreviewHostReady.set(true); }, true },
        { "video with both", MediaKind::video, [](auto& e) {
             e.isPlayerReady.set(true);
             e.isPreviewHostReady.set(true);
         },
            false },
        { "video after its bootstrap", MediaKind::video, [](auto& e) { e.hasCompletedInitialPreviewBootstrap.set(true); }, false },
        { "screenshot at start", MediaKind::screenshot, [](auto&) { }, true },
        { "screenshot with its picture", MediaKind::screenshot,
            [](auto& e) { e.sourceImage.set(std::make_shared<const QImage>(4, 4, QImage::Format_ARGB32_Premultiplied)); }, false },
        { "screenshot that failed to load", MediaKind::screenshot, [](auto& e) { e.screenshot().imageLoadError().set("damaged"); }, false },
    };
    for (const auto& testCase : cases) {
        for (const auto mode : { CanvasBackgroundMode::preset, CanvasBackgroundMode::image, CanvasBackgroundMode::solid }) {
            SCOPED_TRACE(testing::Message() << testCase.name << " " << rawValue(mode));
            EditorSurroundings surroundings;
            Project project = makeProject(*surroundings.preferences.defaults);
            project.mediaKind = testCase.kind;
            project.look.canvasBackgroundMode = mode;
            const auto editor = surroundings.open(project);
            testCase.state(*editor);

            EXPECT_EQ(editor->isPreviewMediaLoading(), testCase.loading);
            EXPECT_EQ(editor->look().shouldHideImageBasedCanvasBackgroundWhileLoading(), testCase.loading && mode != CanvasBackgroundMode::solid);
        }
    }
}

}
