#include "app/automation/AppStateAutomation.h"

#include "app/editor/export/automation/AutomationExportError.h"
#include "app/editor/EditorViewModel.h"
#include "app/editor/export/EditorExports.h"
#include "app/editor/tests/EditorTestSupport.h"
#include "app/state/tests/AppStateTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <optional>
#include <string>
#include <vector>

namespace kestrovane::appStateAutomationExportSettingsTests {

using namespace kestrovane;
using namespace kestrovane::test;

namespace {

constexpr double infinity = std::numeric_limits<double>::infinity();

// Every export setting an agent can change, to see that a refusal changed none of them.
struct ExportSettings {
    ExportFormat format;
    ExportResolution resolution;
    double videoQuality;
    double gifQuality;
    GIFLoopMode gifLoop;
    double jpegQuality;
    ImageExportScalePreset scale;
    std::int64_t width;
    bool operator==(const ExportSettings&) const = default;

    static ExportSettings of(const EditorViewModel& editor)
    {
        return { *editor.exports().exportFormat(), *editor.exports().exportResolution(), *editor.exports().exportVideoQualityPercent(),
            *editor.exports().exportGifQualityPercent(),
            *editor.exports().gifLoopMode(), *editor.exports().jpegQuality(), *editor.exports().imageExportScalePreset(),
                *editor.exports().imageExportWidthPx() };
    }
};

void PrintTo(const ExportSettings& settings, std::ostream* out)
{
    *out << rawValue(settings.format) << " " << rawValue(settings.resolution) << " q" << settings.videoQuality << " g" << settings.gifQuality << " "
         << rawValue(settings.gifLoop) << " j" << settings.jpegQuality << " " << rawValue(settings.scale) << " w" << settings.width;
}

// What one edit.export answered.
struct Outcome {
    int calls = 0;
    std::optional<AutomationProjectInfo> project;
    std::optional<std::string> error;
};

// The automation state with one real editor in front, as edit.export finds it.
struct ExportSettingsFixture {
    EditorSurroundings editors;
    AppStateFixture surroundings;
    std::shared_ptr<AppStateAutomation> state = AppStateAutomation::make(surroundings.environment());
    std::shared_ptr<EditorViewModel> editor;

    // A square screenshot of 1000 px a side whose image has loaded, unless told otherwise.
    explicit ExportSettingsFixture(MediaKind kind, std::optional<Size> loadedImage = Size { 1000, 1000 })
    {
        Project project = makeProject(*editors.preferences.defaults);
        project.mediaKind = kind;
        editor = editors.open(std::move(project));
        if (kind == MediaKind::screenshot)
            editor->sourcePixelSize.set(loadedImage);
        // Settings away from every value the requests below ask for, so that each change shows.
        editor->exports().exportFormat().set(kind == MediaKind::video ? ExportFormat::mp4 : ExportFormat::png);
        editor->exports().exportResolution().set(ExportResolution::one);
        editor->exports().exportVideoQualityPercent().set(70);
        editor->exports().exportGifQualityPercent().set(55);
        editor->exports().gifLoopMode().set(GIFLoopMode::infinite);
        editor->exports().jpegQuality().set(0.5);
        editor->exports().imageExportScalePreset().set(ImageExportScalePreset::one);
        editor->exports().imageExportWidthPx().set(1000);
        // In front for the first lookup, and under its session for those after the session is pinned.
        surroundings.editorWindows.frontmost = editor;
        surroundings.editorWindows.registeredEditors[editor->editorSessionID] = editor;
    }

    Outcome exportSettings(const AutomationExportSettingsRequest& request)
    {
        Outcome outcome;
        state->automationSetExportSettings(request, [&outcome](AutomationHandlerResult<AutomationProjectInfo> result) {
            ++outcome.calls;
            try {
                outcome.project = result.take();
            } catch (const Error& error) {
                outcome.error = error.message();
            }
        });
        surroundings.executor.runUntilIdle();
        return outcome;
    }
};

AutomationExportSettingsRequest request(std::function<void(AutomationExportSettingsRequest&)> fill)
{
    AutomationExportSettingsRequest made;
    fill(made);
    return made;
}

// One request against a fresh editor: either its refusal, or the settings it leaves.
struct Case {
    const char* name;
    AutomationExportSettingsRequest request;
    std::optional<std::string> error;
    std::function<void(ExportSettings&)> change = [](ExportSettings&) {};
    std::function<void(EditorViewModel&)> arrange = [](EditorViewModel&) {};
};

void expectCases(MediaKind kind, const std::vector<Case>& cases)
{
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        ExportSettingsFixture fixture(kind);
        testCase.arrange(*fixture.editor);
        auto expected = ExportSettings::of(*fixture.editor);
        const auto outcome = fixture.exportSettings(testCase.request);
        EXPECT_EQ(outcome.calls, 1);
        EXPECT_EQ(outcome.error, testCase.error);
        if (!testCase.error) {
            testCase.change(expected);
            ASSERT_TRUE(outcome.project);
            EXPECT_EQ(outcome.project->projectID, fixture.editor->editorSessionID);
        }
        EXPECT_EQ(ExportSettings::of(*fixture.editor), expected);
    }
}

const std::string videoFormats = " (expected one of: mp4, gif)";
const std::string scales = "0.5x, 1x, 2x, 3x, 4x";

}

TEST(AppStateAutomationExportSettings, VideoSettingsAreValidatedInOrderAndAppliedAllOrNothing)
{
    const auto toGif = [](EditorViewModel& editor) { editor.exports().exportFormat().set(ExportFormat::gif); };
    const std::vector<Case> cases {
        { "mp4 in capitals", request([](auto& r) { r.format = "MP4"; }), {}, [](auto& s) { s.format = ExportFormat::mp4; }, toGif },
        { "gif with spaces around", request([](auto& r) { r.format = " gif\n"; }), {}, [](auto& s) { s.format = ExportFormat::gif; } },
        { "Gif", request([](auto& r) { r.format = "Gif"; }), {}, [](auto& s) { s.format = ExportFormat::gif; } },
        { "a still-image format", request([](auto& r) { r.format = "png"; }),
            "\"format\" png is a still-image format and the open editor holds a video project" + videoFormats },
        { "JPEG, trimmed in the message", request([](auto& r) { r.format = " JPEG "; }),
            "\"format\" JPEG is a still-image format and the open editor holds a video project" + videoFormats },
        { "an unknown format", request([](auto& r) { r.format = "webm"; }), "unknown export format: webm" + videoFormats },
        { "a blank format", request([](auto& r) { r.format = " \t"; }), "\"format\" must not be empty" },
        { "a resolution by its label", request([](auto& r) { r.resolution = "0.67X"; }), {},
            [](auto& s) { s.resolution = ExportResolution::twoThirds; } },
        { "a resolution by its raw value", request([](auto& r) { r.resolution = "TWOTHIRDS"; }), {},
            [](auto& s) { s.resolution = ExportResolution::twoThirds; } },
        { "2x is double, never a stored label", request([](auto& r) { r.resolution = "2x"; }), {},
            [](auto& s) { s.resolution = ExportResolution::two; } },
        { "an unknown resolution", request([](auto& r) { r.resolution = "4k"; }),
            "unknown export resolution: 4k (expected one of: half (0.5x), twoThirds (0.67x), one (1x), two (2x))" },
        { "a blank resolution", request([](auto& r) { r.resolution = ""; }), "\"resolution\" must not be empty" },
        { "qualities at both ends, unrounded", request([](auto& r) { r.quality = 0; r.gifQuality = 100; }), {},
            [](auto& s) { s.videoQuality = 0; s.gifQuality = 100; } },
        { "a fractional quality", request([](auto& r) { r.quality = 33.3; }), {}, [](auto& s) { s.videoQuality = 33.3; } },
        { "a quality just above 100", request([](auto& r) { r.quality = 100.5; }), "\"quality\" must be a percentage from 0 to 100: 100.5" },
        { "a whole GIF quality above 100", request([](auto& r) { r.gifQuality = 150; }),
            "\"gifQuality\" must be a percentage from 0 to 100: 150.0" },
        { "a negative quality", request([](auto& r) { r.quality = -0.25; }), "\"quality\" must be a percentage from 0 to 100: -0.25" },
        { "a loop mode in capitals", request([](auto& r) { r.gifLoop = " ONCE "; }), {}, [](auto& s) { s.gifLoop = GIFLoopMode::once; } },
        { "an unknown loop mode", request([](auto& r) { r.gifLoop = "forever"; }), "unknown GIF loop mode: forever (expected one of: infinite, once)" },
        { "a valid format with an invalid loop changes nothing", request([](auto& r) { r.format = "gif"; r.gifLoop = "twice"; }),
            "unknown GIF loop mode: twice (expected one of: infinite, once)" },
        { "the first fault in order is reported", request([](auto& r) { r.format = "avi"; r.resolution = "4k"; r.quality = 101; }),
            "unknown export format: avi" + videoFormats },
        { "every field at once", request([](auto& r) {
              r.mediaKind = "video";
              r.format = "gif";
              r.resolution = "half";
              r.quality = 12.5;
              r.gifQuality = 80;
              r.gifLoop = "once";
          }),
            {}, [](auto& s) {
                s.format = ExportFormat::gif;
                s.resolution = ExportResolution::half;
                s.videoQuality = 12.5;
                s.gifQuality = 80;
                s.gifLoop = GIFLoopMode::once;
            } },
        { "only the media kind", request([](auto& r) { r.mediaKind = "video"; }),
            "edit.export needs at least one of \"format\", \"resolution\", \"quality\", \"gifQuality\", \"gifLoop\" (video projects) or "
            "\"format\", \"scale\", \"width\", \"quality\" (screenshot projects)" },
        { "the media kind compares exactly", request([](auto& r) { r.mediaKind = "Video"; r.format = "gif"; }),
            "export settings target a Video project, but the open editor holds a video project" },
        { "the other media kind", request([](auto& r) { r.mediaKind = "screenshot"; r.format = "gif"; }),
            "export settings target a screenshot project, but the open editor holds a video project" },
        { "a valid width", request([](auto& r) { r.width = 1280; r.format = "gif"; }),
            "\"width\" does not apply to a video project: \"resolution\" sizes a video export" },
        { "a scale before a width", request([](auto& r) { r.width = 1280; r.scale = "2x"; }),
            "\"scale\" does not apply to a video project: \"resolution\" sizes a video export" },
    };
    expectCases(MediaKind::video, cases);
}

TEST(AppStateAutomationExportSettings, StillSettingsAreValidatedInOrderAndAppliedAllOrNothing)
{
    const std::string stillFormats = " (expected one of: png, jpeg)";
    const std::vector<Case> cases {
        { "a scale in capitals", request([](auto& r) { r.scale = "2X"; }), {},
            [](auto& s) { s.scale = ImageExportScalePreset::two; s.width = 2000; } },
        { "a scale with spaces around", request([](auto& r) { r.scale = " 0.5x "; }), {},
            [](auto& s) { s.scale = ImageExportScalePreset::half; s.width = 500; } },
        { "a raw preset name", request([](auto& r) { r.scale = "half"; }), "unknown export scale: half (expected one of: " + scales + ")" },
        { "the custom preset", request([](auto& r) { r.scale = "Custom"; }),
            "\"scale\" custom is set by passing \"width\" instead (presets: " + scales + ")" },
        { "a blank scale", request([](auto& r) { r.scale = "\n"; }), "\"scale\" must not be empty" },
        { "a whole width given as a float", request([](auto& r) { r.width = 1280.0; }), {},
            [](auto& s) { s.scale = ImageExportScalePreset::custom; s.width = 1280; } },
        { "a fractional width", request([](auto& r) { r.width = 1280.5; }), "\"width\" must be a whole number of pixels: 1280.5" },
        { "an infinite width", request([](auto& r) { r.width = infinity; }), "\"width\" must be a whole number of pixels: inf" },
        { "just below the smallest width", request([](auto& r) { r.width = 1; }), "\"width\" must be from 2 to 8192 pixels: 1.0" },
        { "the smallest width", request([](auto& r) { r.width = 2; }), {}, [](auto& s) { s.scale = ImageExportScalePreset::custom; s.width = 2; } },
        { "just above the largest width", request([](auto& r) { r.width = 8193; }), "\"width\" must be from 2 to 8192 pixels: 8193.0" },
        { "a large whole width in plain decimal", request([](auto& r) { r.width = 1e15; }),
            "\"width\" must be from 2 to 8192 pixels: 1000000000000000.0" },
        { "a width beyond 48 megapixels for a square", request([](auto& r) { r.width = 8000; }),
            "\"width\" 8000 cannot be exported exactly for this image within the 8192px/48MP safety limits" },
        { "a GIF loop with everything else valid", request([](auto& r) { r.gifLoop = "once"; r.format = "png"; r.quality = 50; }),
            "\"gifLoop\" does not apply to a screenshot project: a still image does not loop" },
        { "a resolution", request([](auto& r) { r.resolution = "1x"; r.gifLoop = "once"; }),
            "\"resolution\" does not apply to a screenshot project: \"scale\" (" + scales + ") or \"width\" sizes a still export" },
        { "a GIF quality", request([](auto& r) { r.gifQuality = 50; r.gifLoop = "once"; }),
            "\"gifQuality\" does not apply to a screenshot project: \"quality\" is the JPEG quality of a still export" },
        { "a scale and a width", request([](auto& r) { r.scale = "2x"; r.width = 640; r.format = "bmp"; }),
            "\"scale\" and \"width\" are the same control: pass \"scale\" for a preset size (" + scales
                + ") or \"width\" for an exact pixel width, not both" },
        { "a video format", request([](auto& r) { r.format = "MP4"; }),
            "\"format\" MP4 is a video format and the open editor holds a screenshot project" + stillFormats },
        { "an unknown format before a bad scale", request([](auto& r) { r.format = "bmp"; r.scale = "9x"; }), "unknown export format: bmp" + stillFormats },
        { "a valid format with a bad width changes nothing", request([](auto& r) { r.format = "jpeg"; r.width = 1; }),
            "\"width\" must be from 2 to 8192 pixels: 1.0" },
        { "a quality out of range", request([](auto& r) { r.quality = 101; }), "\"quality\" must be a percentage from 0 to 100: 101.0" },
        { "a quality with a PNG", request([](auto& r) { r.quality = 85; r.format = "png"; }), {}, [](auto& s) { s.jpegQuality = 0.85; } },
        { "a quality with a JPEG", request([](auto& r) { r.quality = 85; r.format = "Jpeg"; }), {},
            [](auto& s) { s.jpegQuality = 0.85; s.format = ExportFormat::jpeg; } },
        { "only the media kind", request([](auto& r) { r.mediaKind = "screenshot"; }),
            "edit.export needs at least one of \"format\", \"resolution\", \"quality\", \"gifQuality\", \"gifLoop\" (video projects) or "
            "\"format\", \"scale\", \"width\", \"quality\" (screenshot projects)" },
        { "the video media kind", request([](auto& r) { r.mediaKind = "video"; r.scale = "2x"; }),
            "export settings target a video project, but the open editor holds a screenshot project" },
    };
    expectCases(MediaKind::screenshot, cases);
}

TEST(AppStateAutomationExportSettings, AWidthWaitsForTheScreenshotImage)
{
    ExportSettingsFixture fixture(MediaKind::screenshot, std::nullopt);
    const auto before = ExportSettings::of(*fixture.editor);
    const auto outcome = fixture.exportSettings(request([](auto& r) { r.width = 1280; r.format = "jpeg"; }));
    EXPECT_EQ(outcome.error, "\"width\" cannot be validated until the screenshot dimensions are loaded");
    EXPECT_EQ(ExportSettings::of(*fixture.editor), before);
    // What needs no image size is taken meanwhile.
    EXPECT_FALSE(fixture.exportSettings(request([](auto& r) { r.format = "jpeg"; })).error);
    EXPECT_EQ(*fixture.editor->exports().exportFormat(), ExportFormat::jpeg);
}

TEST(AppStateAutomationExportSettings, AWidthAfterAScaleSwitchesThePresetToCustom)
{
    ExportSettingsFixture fixture(MediaKind::screenshot);
    EXPECT_FALSE(fixture.exportSettings(request([](auto& r) { r.scale = "3x"; })).error);
    EXPECT_EQ(*fixture.editor->exports().imageExportScalePreset(), ImageExportScalePreset::three);
    EXPECT_EQ(*fixture.editor->exports().imageExportWidthPx(), 3000);
    const auto outcome = fixture.exportSettings(request([](auto& r) { r.width = 640; }));
    EXPECT_FALSE(outcome.error);
    EXPECT_EQ(*fixture.editor->exports().imageExportScalePreset(), ImageExportScalePreset::custom);
    EXPECT_EQ(*fixture.editor->exports().imageExportWidthPx(), 640);
    // The snapshot answered is taken after the change.
    ASSERT_TRUE(outcome.project);
    EXPECT_EQ(outcome.project->exportInfo.scale, "custom");
    EXPECT_EQ(outcome.project->exportInfo.widthPx, 640);
}

TEST(AppStateAutomationExportSettings, ARunningExportRefusesBeforeTheArgumentsAreRead)
{
    struct BusyCase {
        const char* name;
        MediaKind kind;
        std::function<void(EditorViewModel&)> begin;
    };
    const BusyCase cases[] = {
        { "a video export", MediaKind::video,
            [](EditorViewModel& editor) { editor.exports().videoExportOwnership().begin(VideoExportOwner::exportSheet(editor.exports().exportSheetSessionID())); } },
        { "a copy of the image to the clipboard", MediaKind::screenshot,
            [](EditorViewModel& editor) { editor.exports().imageExportOwnership().begin(ImageExportOwner::clipboard()); } },
    };
    const AutomationExportSettingsRequest invalid[] = { {}, request([](auto& r) { r.format = "png"; r.mediaKind = "Video"; }),
        request([](auto& r) { r.format = "gif"; }) };
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        ExportSettingsFixture fixture(testCase.kind);
        testCase.begin(*fixture.editor);
        const auto before = ExportSettings::of(*fixture.editor);
        for (const auto& settings : invalid) {
            std::optional<AutomationExportError::Kind> kind;
            fixture.state->automationSetExportSettings(settings, [&kind](AutomationHandlerResult<AutomationProjectInfo> result) {
                try {
                    result.take();
                } catch (const AutomationExportError& error) {
                    kind = error.kind();
                    EXPECT_EQ(error.message(), "an export is already in progress");
                } catch (const std::exception& other) {
                    ADD_FAILURE() << typeid(other).name() << ": " << other.what();
                }
            });
            fixture.surroundings.executor.runUntilIdle();
            EXPECT_EQ(kind, AutomationExportError::Kind::alreadyExporting);
        }
        EXPECT_EQ(ExportSettings::of(*fixture.editor), before);
    }
}

TEST(AppStateAutomationExportSettings, WithoutAnEditorTheLookupsErrorIsPassedOn)
{
    ExportSettingsFixture fixture(MediaKind::video);
    fixture.surroundings.editorWindows.frontmost = nullptr;
    fixture.surroundings.clock.advance(0);
    Outcome outcome;
    fixture.state->automationSetExportSettings(request([](auto& r) { r.format = "gif"; }), [&](AutomationHandlerResult<AutomationProjectInfo> result) {
        ++outcome.calls;
        try {
            result.take();
        } catch (const AutomationCommandError& error) {
            outcome.error = error.description();
        }
    });
    for (int step = 0; step < 100 && fixture.surroundings.executor.nextDeadline(); ++step) {
        fixture.surroundings.clock.advance(0.05);
        fixture.surroundings.executor.runUntilIdle();
    }
    EXPECT_EQ(outcome.calls, 1);
    EXPECT_EQ(outcome.error, "no editor is open");
    EXPECT_EQ(*fixture.editor->exports().exportFormat(), ExportFormat::mp4);
}

TEST(AppStateAutomationExportSettings, ValidatorsWriteNumbersThatAreNotFinite)
{
    struct ValidatorCase {
        const char* name;
        std::function<void()> validate;
        std::string message;
    };
    const ValidatorCase cases[] = {
        { "infinite quality", [] { AppStateAutomation::automationQualityPercent(infinity, "quality"); }, "\"quality\" is not a finite number: inf" },
        { "negative infinite GIF quality", [] { AppStateAutomation::automationQualityPercent(-infinity, "gifQuality"); },
            "\"gifQuality\" is not a finite number: -inf" },
        { "a JPEG quality that is not a number", [] { AppStateAutomation::automationImageQualityPercent(std::nan("")); },
            "\"quality\" is not a finite number: nan" },
    };
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        try {
            testCase.validate();
            ADD_FAILURE() << "accepted";
        } catch (const AutomationCommandError& error) {
            EXPECT_EQ(error.kind(), AutomationCommandError::Kind::editFailed);
            EXPECT_EQ(error.description(), testCase.message);
        }
    }
    EXPECT_EQ(AppStateAutomation::automationImageScaleIDs(), scales);
    EXPECT_EQ(AppStateAutomation::automationWrongKindExportMessage("width", "video", "\"resolution\" sizes a video export"),
        "\"width\" does not apply to a video project: \"resolution\" sizes a video export");
}

}
