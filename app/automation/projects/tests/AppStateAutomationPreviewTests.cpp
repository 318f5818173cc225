#include "app/automation/AppStateAutomation.h"

#include "app/automation/ledgers/AutomationPreviewRenderer.h"
#include "app/automation/router/AutomationCommandRouter.h"
#include "app/editor/EditorViewModel.h"
#include "app/editor/tests/EditorTestSupport.h"
#include "app/render/export/AutomationPreviewFrameRenderer.h"
#include "app/state/tests/AppStateTestSupport.h"
#include "app/storage/durable/RecordingStorageNamespace.h"
#include "platform/error/ErrorDescription.h"
#include "platform/media/tests/GeneratedClip.h"
#include "platform/text/NumberText.h"

#include <QByteArray>
#include <QImage>
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

namespace kestrovane::appStateAutomationPreviewTests {

using namespace kestrovane;
using namespace kestrovane::test;

namespace {

// The real renderer, noting what each call was given; the notes are read once the calls are answered.
class NotingRenderer final : public AutomationPreviewFrameRendering {
public:
    mutable std::mutex lock;
    mutable std::vector<int> widths;
    mutable std::vector<double> videoTimes;
    mutable std::optional<Project> screenshotProject;

    std::optional<QImage> renderScreenshotFrame(const ScreenshotCopies& copies, int maxWidth) const override
    {
        {
            std::lock_guard guard(lock);
            widths.push_back(maxWidth);
            screenshotProject = copies.project;
        }
        return real.renderScreenshotFrame(copies, maxWidth);
    }
    std::optional<QImage> renderVideoFrame(const Project& project, ExportPreset preset, double time, int maxWidth, std::stop_token stop) const override
    {
        {
            std::lock_guard guard(lock);
            widths.push_back(maxWidth);
            videoTimes.push_back(time);
        }
        return real.renderVideoFrame(project, preset, time, maxWidth, stop);
    }

private:
    AutomationPreviewFrameRenderer real;
};

struct Outcome {
    int calls = 0;
    std::optional<AutomationPreviewResult> preview;
    std::optional<std::string> error;
    std::optional<std::string> code;
};

std::string fileBytes(const std::filesystem::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return { std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>() };
}

QImage decodedBase64(const std::string& base64)
{
    return QImage::fromData(QByteArray::fromBase64(QByteArray::fromStdString(base64)), "JPEG");
}

std::string projectJson(const Project& project)
{
    return Project::encode(project).dump();
}

// A clip of the source from 0 to `sourceEnd` at a speed.
Clip clipTo(double sourceEnd, double speed = 1)
{
    Clip clip;
    clip.id = Uuid::random();
    clip.endTime = sourceEnd / std::max(speed, Clip::minimumEffectiveSpeed);
    clip.sourceEnd = sourceEnd;
    clip.availableEnd = sourceEnd;
    clip.speedMultiplier = speed;
    return clip;
}

struct PreviewFixture {
    EditorSurroundings editors;
    AppStateFixture surroundings;
    std::shared_ptr<NotingRenderer> renderer = std::make_shared<NotingRenderer>();
    std::shared_ptr<AppStateAutomation> state;
    std::shared_ptr<EditorViewModel> editor;
    std::filesystem::path movie = surroundings.folder / "movie.mov";

    PreviewFixture()
    {
        auto environment = surroundings.environment();
        environment.previewFrameRendering = renderer;
        state = AppStateAutomation::make(std::move(environment));
        // One second of frames every 0.1 s, each a different grey.
        GeneratedClip clip;
        clip.frameTimes = evenFrameTimes(1, 10);
        clip.lastFrameDuration = 0.1;
        clip.paint = [](std::size_t index, RgbaPicture& picture) { fillPicture(picture, 20 * int(index), 90, 160); };
        writeClip(movie, clip);
    }

    void openEditor(Project project)
    {
        editor = editors.open(std::move(project));
        surroundings.editorWindows.frontmost = editor;
        surroundings.editorWindows.registeredEditors[editor->editorSessionID] = editor;
    }

    void openVideo(std::vector<Clip> clips)
    {
        Project project = makeProject(*editors.preferences.defaults, 1);
        project.sourceVideoURL = Url::fileUrl(movie.string());
        project.clips = std::move(clips);
        openEditor(std::move(project));
    }

    void openScreenshot(const QImage& image, const std::function<void(Project&)>& adjust = {})
    {
        Project project = makeProject(*editors.preferences.defaults);
        project.mediaKind = MediaKind::screenshot;
        project.clips.clear();
        if (adjust)
            adjust(project);
        openEditor(std::move(project));
        if (!image.isNull())
            editor->sourceImage.set(std::make_shared<const QImage>(image));
    }

    void preview(Outcome& outcome, std::optional<double> at, std::optional<double> maxWidth)
    {
        state->automationRenderedPreview(at, maxWidth, [&outcome](AutomationHandlerResult<AutomationPreviewResult> result) {
            ++outcome.calls;
            try {
                outcome.preview = result.take();
            } catch (const AutomationPreviewRenderer::Failure& failure) {
                outcome.error = failure.message();
                outcome.code = failure.code();
            } catch (const std::exception& failure) {
                outcome.error = errorDescription(failure);
            }
        });
    }

    Outcome preview(std::optional<double> at, std::optional<double> maxWidth = std::nullopt)
    {
        Outcome outcome;
        preview(outcome, at, maxWidth);
        settle([&] { return outcome.calls > 0; });
        return outcome;
    }

    // Runs the main thread while the pool works, and moves the clock for the polls of the waits.
    void settle(const std::function<bool()>& done)
    {
        auto& executor = surroundings.executor;
        for (int step = 0; step < 2000 && !done(); ++step) {
            if (executor.nextDeadline()) {
                surroundings.clock.advance(0.05);
                executor.runUntilIdle();
            } else {
                executor.runUntil([&] { return done() || executor.nextDeadline().has_value(); }, 30);
            }
        }
    }

    std::filesystem::path previewFolder(const Uuid& projectID) const
    {
        return AutomationPreviewRenderer::previewFolder(RecordingStorageNamespace::currentApplicationSupportDirectoryURL(), projectID);
    }

    std::vector<double> triedTimes() const
    {
        std::lock_guard guard(renderer->lock);
        return renderer->videoTimes;
    }
};

QImage filledImage(int width, int height, QColor colour)
{
    QImage image(width, height, QImage::Format_ARGB32_Premultiplied);
    image.fill(colour);
    return image;
}

}

TEST(AppStateAutomationPreview, TheWidthIsSanitisedAndTheJpegIsTheFileAndTheInlineImage)
{
    struct Case {
        const char* name;
        std::optional<double> requested;
        int width;
    };
    const Case cases[] = {
        { "absent", std::nullopt, 512 },
        { "tiny", 10, 64 },
        { "huge", 5000, 1024 },
        { "fractional", 100.5, 101 },
    };
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        PreviewFixture fixture;
        fixture.openScreenshot(filledImage(3000, 1500, QColor(200, 40, 40)));
        const std::string before = projectJson(fixture.editor->project.get());
        auto outcome = fixture.preview(std::nullopt, testCase.requested);
        ASSERT_TRUE(outcome.preview) << outcome.error.value_or("");
        EXPECT_EQ(fixture.renderer->widths, std::vector<int> { testCase.width });
        const AutomationPreviewResult& preview = *outcome.preview;
        EXPECT_EQ(preview.projectID, fixture.editor->editorSessionID);
        EXPECT_EQ(preview.mimeType, "image/jpeg");
        EXPECT_EQ(preview.at, 0);
        EXPECT_EQ(preview.exportInfo, AppStateAutomation::automationExportInfo(*fixture.editor));
        // The inline image is the file, and its size is the JPEG's own.
        const std::string bytes = fileBytes(preview.previewPath);
        EXPECT_EQ(QByteArray::fromStdString(bytes).toBase64().toStdString(), preview.imageBase64);
        const QImage jpeg = decodedBase64(preview.imageBase64);
        ASSERT_FALSE(jpeg.isNull());
        EXPECT_EQ(jpeg.size(), QSize(preview.width, preview.height));
        // Fitted to the width: the render's whole-pixel sizes may fall a pixel short of it, never over.
        EXPECT_LE(std::max(preview.width, preview.height), testCase.width);
        EXPECT_GE(std::max(preview.width, preview.height), testCase.width - 2);
        EXPECT_EQ(std::filesystem::path(preview.previewPath).parent_path(), fixture.previewFolder(preview.projectID));
        EXPECT_EQ(projectJson(fixture.editor->project.get()), before);
    }
}

TEST(AppStateAutomationPreview, ASmallRenderIsNeverEnlarged)
{
    PreviewFixture fixture;
    const QImage image = filledImage(40, 30, QColor(10, 200, 10));
    fixture.openScreenshot(image);
    auto outcome = fixture.preview(std::nullopt, 1024);
    ASSERT_TRUE(outcome.preview) << outcome.error.value_or("");
    AutomationPreviewFrameRenderer real;
    const auto natural = real.renderScreenshotFrame({ fixture.editor->project.get(), image, {}, 12, MosaicStyle::pixelate, ExportPreset::automatic }, 1024);
    ASSERT_TRUE(natural);
    EXPECT_EQ(QSize(outcome.preview->width, outcome.preview->height), natural->size());
    EXPECT_LT(std::max(outcome.preview->width, outcome.preview->height), 1024);
}

TEST(AppStateAutomationPreview, VideoTimesAreChosenWithinTheTimeline)
{
    struct Case {
        const char* name;
        std::vector<Clip> clips;
        std::optional<double> at;
        std::vector<double> tried;
        std::optional<double> rendered; // none: no frame at any time
    };
    const Case cases[] = {
        { "no time renders 0", { clipTo(1) }, std::nullopt, { 0 }, 0 },
        { "a time inside", { clipTo(1) }, 0.45, { 0.45 }, 0.45 },
        // The clip runs past the file's last frame, so its end decodes nothing; 0.05 s before it does.
        { "beyond an undecodable end", { clipTo(1.3) }, 9, { 1.3, 1.25 }, std::nullopt },
        { "end undecodable, fallback decodable", { clipTo(1.02) }, 9, { 1.02, 1.02 - 0.05 }, 1.02 - 0.05 },
        // Without clips the timeline is empty: 0 is tried once, with no fallback.
        { "no clips: 0 once", {}, 4, { 0 }, 0 },
    };
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        PreviewFixture fixture;
        fixture.openVideo(testCase.clips);
        const std::string before = projectJson(fixture.editor->project.get());
        auto outcome = fixture.preview(testCase.at);
        EXPECT_EQ(outcome.calls, 1);
        const auto tried = fixture.triedTimes();
        ASSERT_EQ(tried.size(), testCase.tried.size());
        for (std::size_t index = 0; index < tried.size(); ++index)
            EXPECT_NEAR(tried[index], testCase.tried[index], 1e-9);
        if (testCase.rendered) {
            ASSERT_TRUE(outcome.preview) << outcome.error.value_or("");
            EXPECT_NEAR(outcome.preview->at, *testCase.rendered, 1e-9);
            EXPECT_FALSE(decodedBase64(outcome.preview->imageBase64).isNull());
        } else {
            EXPECT_FALSE(outcome.preview);
            EXPECT_EQ(outcome.code, "preview_time_unavailable");
            EXPECT_FALSE(std::filesystem::exists(fixture.previewFolder(fixture.editor->editorSessionID)));
        }
        EXPECT_EQ(projectJson(fixture.editor->project.get()), before);
    }
}

TEST(AppStateAutomationPreview, AnUndecodableTimeNamesTheTimeAndTheTimeline)
{
    PreviewFixture fixture;
    // A speed of 0 counts as 0.0001 in the timeline's length.
    fixture.openVideo({ clipTo(0.5, 0) });
    std::filesystem::remove(fixture.movie);
    auto outcome = fixture.preview(1e6);
    const double duration = 0.5 / 0.0001;
    EXPECT_EQ(outcome.code, "preview_time_unavailable");
    EXPECT_EQ(outcome.error, "Kestrovane could not decode a frame at " + NumberText::shortest(duration) + "s; this timeline is "
            + NumberText::shortest(duration) + "s long — pass an \"at\" inside it, or check that the source video is readable");
    const auto tried = fixture.triedTimes();
    ASSERT_EQ(tried.size(), 2u);
    EXPECT_EQ(tried[0], duration);
    EXPECT_NEAR(tried[1], duration - 0.05, 1e-9);
}

TEST(AppStateAutomationPreview, AScreenshotIsAlwaysAtZero)
{
    PreviewFixture fixture;
    fixture.openScreenshot(filledImage(64, 48, QColor(0, 0, 200)));
    auto outcome = fixture.preview(3.5);
    ASSERT_TRUE(outcome.preview) << outcome.error.value_or("");
    EXPECT_EQ(outcome.preview->at, 0);
    EXPECT_TRUE(fixture.triedTimes().empty());
}

TEST(AppStateAutomationPreview, AnEditorClosedDuringTheRenderIsNotOpenAndNothingIsWritten)
{
    for (const bool screenshot : { false, true }) {
        SCOPED_TRACE(screenshot ? "screenshot" : "video");
        PreviewFixture fixture;
        if (screenshot)
            fixture.openScreenshot(filledImage(64, 48, QColor(0, 0, 200)));
        else
            fixture.openVideo({ clipTo(1) });
        Outcome outcome;
        fixture.preview(outcome, 0.2, std::nullopt);
        // The render was handed to the pool; its answer waits for the main thread, which closes the editor first.
        fixture.surroundings.editorWindows.registeredEditors.clear();
        fixture.surroundings.editorWindows.frontmost = nullptr;
        fixture.settle([&] { return outcome.calls > 0; });
        EXPECT_EQ(outcome.calls, 1);
        EXPECT_EQ(outcome.error, "no editor is open");
        EXPECT_FALSE(std::filesystem::exists(fixture.previewFolder(fixture.editor->editorSessionID)));
    }
}

TEST(AppStateAutomationPreview, NoEditorIsNotOpen)
{
    PreviewFixture fixture;
    auto outcome = fixture.preview(std::nullopt);
    EXPECT_EQ(outcome.error, "no editor is open");
}

TEST(AppStateAutomationPreview, AnImageThatNeverLoadsIsUnavailableAfterOneHundredPolls)
{
    PreviewFixture fixture;
    fixture.openScreenshot(QImage());
    const double start = fixture.surroundings.clock.continuousNow();
    auto outcome = fixture.preview(std::nullopt);
    EXPECT_EQ(outcome.code, "preview_source_unavailable");
    EXPECT_EQ(outcome.error, "the screenshot's image is not loaded yet; inspect this project again in a moment");
    EXPECT_NEAR(fixture.surroundings.clock.continuousNow() - start, 100 * 0.05, 1e-6);
    EXPECT_TRUE(fixture.renderer->widths.empty());
}

TEST(AppStateAutomationPreview, RepeatedPreviewsKeepTheNewestTwentyOfTheirProjectOnly)
{
    PreviewFixture fixture;
    fixture.openScreenshot(filledImage(64, 48, QColor(0, 0, 200)));
    const Uuid other = Uuid::random();
    std::filesystem::create_directories(fixture.previewFolder(other));
    std::ofstream(fixture.previewFolder(other) / (Uuid::random().string() + ".jpg")) << "kept";
    std::vector<std::string> paths;
    for (int call = 0; call < 21; ++call) {
        auto outcome = fixture.preview(std::nullopt, 64);
        ASSERT_TRUE(outcome.preview) << outcome.error.value_or("");
        paths.push_back(outcome.preview->previewPath);
    }
    std::sort(paths.begin(), paths.end());
    EXPECT_EQ(std::unique(paths.begin(), paths.end()), paths.end());
    const auto folder = fixture.previewFolder(fixture.editor->editorSessionID);
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(folder), std::filesystem::directory_iterator()), 20);
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(fixture.previewFolder(other)), std::filesystem::directory_iterator()), 1);
}

TEST(AppStateAutomationPreview, AWindowSurfaceIsDetectedInTheCopyOnly)
{
    PreviewFixture fixture;
    // A window with transparent margins around it, as a window capture with its shadow cut away.
    QImage image(200, 100, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    for (int y = 10; y < 90; ++y)
        for (int x = 20; x < 180; ++x)
            image.setPixel(x, y, qRgba(30, 30, 30, 255));
    fixture.openScreenshot(image, [](Project& project) {
        project.isWindowCapture = true;
        project.look.deviceFrameStyle = DeviceFrameStyle::browserLight;
        project.look.deviceFrameContentFit = DeviceFrameContentFit::fill;
        project.windowCaptureSurface = WindowCaptureSurface {};
    });
    ASSERT_TRUE(fixture.editor->project.get().usesWindowCaptureSurfaceForDeviceFrameFill());
    auto outcome = fixture.preview(std::nullopt);
    ASSERT_TRUE(outcome.preview) << outcome.error.value_or("");
    ASSERT_TRUE(fixture.renderer->screenshotProject);
    const WindowCaptureSurface& rendered = fixture.renderer->screenshotProject->windowCaptureSurface;
    EXPECT_TRUE(rendered.isResolved);
    ASSERT_TRUE(rendered.rect);
    EXPECT_NEAR(rendered.rect->x, 0.1, 1e-6);
    EXPECT_NEAR(rendered.rect->width, 0.8, 1e-6);
    EXPECT_FALSE(fixture.editor->project.get().windowCaptureSurface.isResolved);
}

TEST(AppStateAutomationPreview, TheReplyCarriesTheSameJpegInlineAndOnDisk)
{
    PreviewFixture fixture;
    fixture.openVideo({ clipTo(1) });
    std::optional<std::string> reply;
    AutomationCommandRouter::previewCommandResponse(nlohmann::json { { "at", 0.5 }, { "maxWidth", 200 } }, *fixture.state,
        [&](std::string line) { reply = std::move(line); });
    fixture.settle([&] { return reply.has_value(); });
    ASSERT_TRUE(reply);
    const auto json = nlohmann::json::parse(*reply);
    ASSERT_EQ(json.value("ok", false), true) << *reply;
    EXPECT_EQ(json["projectId"], fixture.editor->editorSessionID.string());
    EXPECT_EQ(json["at"], 0.5);
    EXPECT_EQ(json["mimeType"], "image/jpeg");
    EXPECT_EQ(json["export"], AutomationProjectInfo::ExportInfo::encode(AppStateAutomation::automationExportInfo(*fixture.editor)));
    const std::string bytes = fileBytes(json["previewPath"].get<std::string>());
    EXPECT_EQ(QByteArray::fromStdString(bytes).toBase64().toStdString(), json["imageBase64"].get<std::string>());
    const QImage jpeg = decodedBase64(json["imageBase64"].get<std::string>());
    EXPECT_EQ(jpeg.size(), QSize(json["width"].get<int>(), json["height"].get<int>()));
    EXPECT_LE(std::max(jpeg.width(), jpeg.height()), 200);
}

}
