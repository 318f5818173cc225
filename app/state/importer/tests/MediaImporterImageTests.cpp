#include "app/state/importer/MediaImporter.h"

#include "app/state/imports/MediaImportFiles.h"
#include "app/state/screenshots/ScreenshotProject.h"
#include "app/state/tests/AppStateTestSupport.h"
#include "app/storage/durable/ExportOutputPathRegistry.h"

#include <QImage>
#include <QImageWriter>
#include <cmath>
#include <fstream>
#include <gtest/gtest.h>
#include <limits>

namespace kestrovane::appStateImageImportTests {

using namespace kestrovane;

namespace {

// A history folder whose files the test can read back; it can be told to fail.
struct FolderScreenshotHistory final : test::FolderScreenshots {
    explicit FolderScreenshotHistory(std::filesystem::path folder) : FolderScreenshots(folder), folder(std::move(folder)) {}
    std::filesystem::path folder;
    bool fails = false;
    std::vector<double> scales;

    std::filesystem::path makeHistoryURL(SharedRecoveryProcessLease& lease) override
    {
        if (fails)
            throw std::runtime_error("the history folder cannot be made");
        return FolderScreenshots::makeHistoryURL(lease);
    }
    void writeImageToHistory(const QImage& image, double scale, const std::filesystem::path& to, bool replacingReservedFile,
        SharedRecoveryProcessLease& lease) override
    {
        EXPECT_FALSE(replacingReservedFile);
        scales.push_back(scale);
        FolderScreenshots::writeImageToHistory(image, scale, to, replacingReservedFile, lease);
    }
};

std::filesystem::path writePicture(const std::filesystem::path& path, int width, int height, const char* format)
{
    QImage image(width, height, QImage::Format_RGB32);
    image.fill(Qt::darkCyan);
    QImageWriter writer(QString::fromStdString(path.string()), format);
    EXPECT_TRUE(writer.write(image)) << writer.errorString().toStdString();
    return path;
}

struct ImageImportTest : ::testing::Test, test::AppStateFixture {
    std::shared_ptr<FolderScreenshotHistory> history = std::make_shared<FolderScreenshotHistory>(folder / "History");
    std::filesystem::path pictures = folder / "Pictures";

    ImageImportTest()
    {
        lease.start([] {}).wait();
        std::filesystem::create_directories(pictures);
        screenshotHistory = history;
        state = makeState();
    }
};

}

TEST_F(ImageImportTest, PicturesDecodeAtTheirBoundAndFilesWithoutAPictureAreRefused)
{
    struct Case {
        const char* name;
        std::function<std::filesystem::path()> make;
        std::optional<QSize> size;
    };
    const std::vector<Case> cases {
        { "wide PNG bound by its side", [&] { return writePicture(pictures / "wide.png", 9000, 30, "png"); }, QSize(8192, 27) },
        { "tall JPEG bound by its side", [&] { return writePicture(pictures / "tall.jpg", 24, 9000, "jpeg"); }, QSize(22, 8192) },
        { "PNG within both", [&] { return writePicture(pictures / "small.png", 400, 300, "png"); }, QSize(400, 300) },
        { "JPEG within both", [&] { return writePicture(pictures / "small.jpg", 400, 300, "jpeg"); }, QSize(400, 300) },
        { "one pixel", [&] { return writePicture(pictures / "dot.png", 1, 1, "png"); }, QSize(1, 1) },
        { "empty file", [&] { std::ofstream(pictures / "empty.png"); return pictures / "empty.png"; }, std::nullopt },
        { "text", [&] { std::ofstream(pictures / "notes.png") << "not a picture"; return pictures / "notes.png"; }, std::nullopt },
        { "truncated header gives no size", [&] {
             const auto whole = writePicture(pictures / "whole.png", 40, 40, "png");
             std::ifstream in(whole, std::ios::binary);
             std::string bytes(std::istreambuf_iterator<char>(in), {});
             std::ofstream(pictures / "cut.png", std::ios::binary) << bytes.substr(0, 12);
             return pictures / "cut.png";
         }, std::nullopt },
        { "folder", [&] { std::filesystem::create_directory(pictures / "folder.png"); return pictures / "folder.png"; }, std::nullopt },
        { "missing", [&] { return pictures / "missing.png"; }, std::nullopt },
    };
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        const auto image = MediaImportFiles::loadEditableImportedImage(Url::fileUrl(testCase.make().string()));
        ASSERT_EQ(image != nullptr, testCase.size.has_value());
        if (image) {
            EXPECT_EQ(image->size(), *testCase.size);
        }
    }
}

TEST_F(ImageImportTest, AnImportedPictureOpensAsAScreenshotProjectOfItsHistoryCopy)
{
    const auto file = writePicture(pictures / "  Diagram  .png", 64, 48, "png");
    const auto session = state->mediaImporter().importImageForEditing(Url::fileUrl(file.string()), true, false);

    ASSERT_EQ(editorWindows.shownProjects.size(), 1u);
    const auto& project = editorWindows.shownProjects.front();
    EXPECT_EQ(session, project.id);
    EXPECT_EQ(project.name, "Diagram");
    EXPECT_EQ(project.mediaKind, MediaKind::screenshot);
    const auto copy = std::filesystem::path(*project.sourceImageURL->localFilePath());
    EXPECT_EQ(copy.parent_path(), history->folder);
    EXPECT_TRUE(std::filesystem::exists(copy));
    EXPECT_EQ(project.sourceVideoURL, *project.sourceImageURL);
    EXPECT_EQ(history->scales, std::vector<double> { 1 });
    ASSERT_TRUE(project.transientSourceImage);
    EXPECT_EQ(project.transientSourceImage->size(), QSize(64, 48));
    EXPECT_EQ(project.recordingPixelScale, 1);
    EXPECT_EQ(project.look.canvasBackgroundMode, CanvasBackgroundMode::preset);
    EXPECT_EQ(project.look.canvasBackground, (RGBAColor { 0, 0, 0, 1 }));
    EXPECT_TRUE(takeQueuedErrors().empty());
}

TEST_F(ImageImportTest, ACopyThatFailsKeepsTheImportedFileAndABlankNameKeepsTheScreenshotName)
{
    history->fails = true;
    const auto file = writePicture(pictures / "   .png", 10, 10, "png");
    ASSERT_TRUE(state->mediaImporter().importImageForEditing(Url::fileUrl(file.string()), true, false));
    ASSERT_EQ(editorWindows.shownProjects.size(), 1u);
    const auto& project = editorWindows.shownProjects.front();
    EXPECT_EQ(project.sourceImageURL->localFilePath(), file.string());
    EXPECT_EQ(project.sourceVideoURL.localFilePath(), file.string());
    EXPECT_TRUE(project.name.starts_with("Kestrovane_")) << project.name;
    EXPECT_TRUE(takeQueuedErrors().empty());
}

TEST_F(ImageImportTest, RefusedImportsOpenNothingAndSayWhyOnlyWhenAsked)
{
    const auto picture = writePicture(pictures / "shot.png", 10, 10, "png");
    std::ofstream(pictures / "broken.png") << "broken";
    std::optional<ExportOutputPathRegistry::Lease> exportLease;
    struct Case {
        const char* name;
        std::filesystem::path file;
        std::function<void()> arrange;
        bool presentsError;
        bool headless;
        std::vector<std::string> errors;
    };
    const std::vector<Case> cases {
        { "not a picture", pictures / "broken.png", [] { }, true, false,
            { "Couldn’t import image\n“broken.png” isn’t a picture that Kestrovane can read." } },
        { "not a picture, quietly", pictures / "broken.png", [] { }, false, false, {} },
        { "written by an export", picture, [&] {
             exportLease = ExportOutputPathRegistry::shared().withState(
                 [&](ExportOutputPathRegistry::State& registry) { return registry.acquire(Url::fileUrl(picture.string())); });
             ASSERT_TRUE(exportLease);
         }, true, false, { "Wait for the current export to finish before opening this file." } },
        { "automation while recording", picture, [&] { screenRecorder->recording = true; }, true, true, {} },
    };
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        testCase.arrange();
        EXPECT_EQ(state->mediaImporter().importImageForEditing(Url::fileUrl(testCase.file.string()), testCase.presentsError, testCase.headless), std::nullopt);
        EXPECT_EQ(takeQueuedErrors(), testCase.errors);
        EXPECT_TRUE(editorWindows.shownProjects.empty());
        if (exportLease) {
            ExportOutputPathRegistry::shared().withState([&](ExportOutputPathRegistry::State& registry) { return registry.release(*exportLease); });
            exportLease.reset();
        }
        screenRecorder->recording = false;
    }
    // Every way out let go of the protection: an export may write the picture again.
    const bool writable = ExportOutputPathRegistry::shared().withState([&](ExportOutputPathRegistry::State& registry) {
        auto lease = registry.acquire(Url::fileUrl(picture.string()));
        if (lease)
            registry.release(*lease);
        return lease.has_value();
    });
    EXPECT_TRUE(writable);
}

TEST(ScreenshotProjectTable, CapturesAndImportsDifferOnlyWhereTheyShould)
{
    test::TemporaryPreferences preferences;
    const auto now = Iso8601::now();
    const auto file = Url::fileUrl("/history/shot.png");
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double infinity = std::numeric_limits<double>::infinity();
    struct Case {
        const char* name;
        ScreenshotProject::Capture capture;
        CanvasBackgroundMode mode;
        RGBAColor background;
        double pixelScale;
        double cornerRadius;
    };
    const std::vector<Case> cases {
        { "window", { file, nullptr, true, 2, 12, true }, CanvasBackgroundMode::solid, { 0, 0, 0, 0 }, 2, 12 },
        { "display", { file, nullptr, false, 2, 12, false }, CanvasBackgroundMode::preset, { 0, 0, 0, 1 }, 2, 12 },
        { "scale below 1", { file, nullptr, false, 0.5, 10, false }, CanvasBackgroundMode::preset, { 0, 0, 0, 1 }, 1, 10 },
        { "radius not a number", { file, nullptr, true, 1, nan, false }, CanvasBackgroundMode::solid, { 0, 0, 0, 0 }, 1, 10 },
        { "radius infinite", { file, nullptr, true, 1, infinity, false }, CanvasBackgroundMode::solid, { 0, 0, 0, 0 }, 1, 10 },
        { "radius negative", { file, nullptr, true, 1, -4, false }, CanvasBackgroundMode::solid, { 0, 0, 0, 0 }, 1, 0 },
    };
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        const auto project = ScreenshotProject::captured(testCase.capture, *preferences.defaults, now);
        EXPECT_EQ(project.look.canvasBackgroundMode, testCase.mode);
        EXPECT_EQ(project.look.canvasBackground, testCase.background);
        EXPECT_EQ(project.recordingPixelScale, testCase.pixelScale);
        EXPECT_EQ(project.windowCornerRadius, testCase.cornerRadius);
        EXPECT_EQ(project.isWindowCapture, testCase.capture.isWindowCapture);
        EXPECT_EQ(project.windowCapturePreservesAlpha, testCase.capture.windowCapturePreservesAlpha);
        // What every screenshot project shares.
        EXPECT_EQ(project.mediaKind, MediaKind::screenshot);
        EXPECT_EQ(project.sourceVideoURL, file);
        EXPECT_EQ(project.sourceImageURL, file);
        EXPECT_TRUE(project.clips.empty());
        EXPECT_EQ(project.createdAt, now);
        EXPECT_EQ(project.updatedAt, now);
        EXPECT_FALSE(project.look.contentShadowEnabled);
        EXPECT_EQ(project.look.contentShadowRadius, 0);
        EXPECT_EQ(project.look.contentCornerRadius, 0);
        EXPECT_EQ(project.lastExportPreset, ExportPreset::automatic);
        EXPECT_EQ(project.lastExportFormat, ExportFormat::png);
        EXPECT_EQ(project.lastExportResolution, std::nullopt);
        EXPECT_EQ(project.lastImageExportScalePreset, ImageExportScalePreset::one);
        EXPECT_FALSE(project.cursorEnabled);
        EXPECT_EQ(project.cursorScale, 2);
        EXPECT_FALSE(project.cursorRecording);
    }
    const auto imported = ScreenshotProject::imported(file, nullptr, std::nullopt, *preferences.defaults, now);
    EXPECT_EQ(imported.look.canvasBackgroundMode, CanvasBackgroundMode::preset);
    EXPECT_EQ(imported.recordingPixelScale, 1);
    EXPECT_EQ(imported.windowCornerRadius, 10);
    EXPECT_FALSE(imported.isWindowCapture);
}

TEST(ScreenshotProjectTable, TheNameBaseAndTheSourceScaleFallBackInTurn)
{
    test::TemporaryPreferences preferences;
    const auto now = Iso8601::now();
    for (const auto& [stored, base] : std::vector<std::pair<std::string, std::string>> { { "Shots", "Shots" }, { "   ", "Kestrovane" }, { "///", "---" } }) {
        SCOPED_TRACE(stored);
        preferences.defaults->set("filenameName.screenshot", stored);
        const auto project = ScreenshotProject::captured({ Url::fileUrl("/h/s.png") }, *preferences.defaults, now);
        EXPECT_TRUE(project.name.starts_with(base + "_")) << project.name;
    }

    const DisplayScreen retina { 1, {}, {}, 2 };
    const DisplayScreen broken { 1, {}, {}, std::numeric_limits<double>::quiet_NaN() };
    struct Case {
        const char* name;
        double capture;
        std::optional<DisplayScreen> screen;
        double scale;
    };
    const std::vector<Case> cases {
        { "the capture's own", 3, retina, 3 },
        { "zero on a screen of 2", 0, retina, 2 },
        { "zero without a screen", 0, std::nullopt, 1 },
        { "not a number on a broken screen", std::numeric_limits<double>::quiet_NaN(), broken, 1 },
    };
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        EXPECT_EQ(ScreenshotProject::sourcePixelScale(testCase.capture, testCase.screen), testCase.scale);
    }
}

}
