#include "app/ui/export/ExportView.h"

#include "app/editor/export/EditorExports.h"
#include "app/editor/tests/EditorTestSupport.h"
#include "app/editor/tests/RecordingExporters.h"
#include "app/render/export/ExportSizeTrial.h"
#include "app/storage/tests/RecoveryStorageFixture.h"
#include "app/ui/export/settings/ExportPresetRow.h"
#include "app/ui/kit/DesignSystem/Components/DSTabularDigitsLabel.h"
#include "platform/exec/WorkerPool.h"
#include "platform/media/tests/GeneratedClip.h"
#include "tests/support/ScreenshotFolder.h"
#include "tests/support/TemporaryDirectory.h"

#include <QApplication>
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>

using namespace kestrovane;
using namespace kestrovane::test;

namespace {

// The trials export for real under the process's recovery lease, taken in folders set aside for this
// program as the application takes it at launch.
struct ExportViewEstimateTest : ::testing::Test {
    int argc = 1;
    char name[28] = "kv_ui_export_estimate_tests";
    char* argv[2] = { name, nullptr };
    QApplication application { argc, argv };
    SharedRecoveryProcessLease& lease = isolatedRecoveryLease();
    EditorSurroundings surroundings;
    std::shared_ptr<EditorViewModel> editor;
    QWidget window;

    ~ExportViewEstimateTest() override
    {
        for (int turn = 0; turn < 3; ++turn)
            QCoreApplication::processEvents();
    }

    ExportView& showSheet()
    {
        window.resize(1136, 700);
        auto* sheet = new ExportView(editor, [] {}, &window,
            { .screenScale = [] { return std::optional(1.0); }, .exporter = std::make_shared<RecordingVideoExporter>(), .motion = nullptr,
                .revealer = nullptr, .savePanel = {}, .recoveryLease = nullptr });
        sheet->setGeometry(window.rect());
        window.show();
        sheet->show();
        settle();
        return *sheet;
    }

    void settle()
    {
        surroundings.executor.runUntilIdle();
        for (int turn = 0; turn < 3; ++turn)
            QCoreApplication::processEvents();
    }

    void saveScreenshot(QWidget& widget, const char* fileName)
    {
        const auto folder = test::screenshotFolder() / "export";
        std::filesystem::create_directories(folder);
        widget.grab().save(QString::fromStdString((folder / fileName).string()));
    }
};

}

// The estimates come from a trial export of the recording itself: the sheet reads "Estimating…" until
// the trial has weighed the settings shown, then the trial's figure, in the summary and on every
// profile row; closing the sheet forgets them.
TEST_F(ExportViewEstimateTest, TheSheetShowsEstimatingUntilATrialOfTheRecordingGivesItsFigure)
{
    test::TemporaryDirectory folder;
    const auto recording = folder / "recording.mov";
    test::writeMovingPatternClip(recording, { .width = 320, .height = 180, .rate = 30, .seconds = 2 });
    WorkerPool pool { 2 };
    auto services = surroundings.services();
    services.makeExportSizeMeasurer = [&] {
        return std::make_shared<ExportSizeTrial>(ExportSizeTrial::Services { { &surroundings.executor, &pool }, folder / "scratch" });
    };
    Project project = makeProject(*surroundings.preferences.defaults);
    project.sourceVideoURL = Url::fileUrl(recording.string());
    project.clips = { clipOver(0, 2) };
    editor = EditorViewModel::make(std::move(project), surroundings.saveQueueID, std::nullopt, false, false, true, services);
    editor->sourcePixelSize.set(Size { 320, 180 });
    auto& exports = editor->exports();
    exports.showExportSheet().set(true);
    auto& sheet = showSheet();
    settle();
    auto* text = sheet.findChild<DSTabularDigitsLabel*>("exportSheet_estimatedSizeText");
    const char* const profiles[] = { "exportSheet_videoProfile_smallerFile", "exportSheet_videoProfile_recommended", "exportSheet_videoProfile_highQuality" };
    EXPECT_EQ(text->text().toStdString(), "Estimating\u2026");
    for (const char* profile : profiles) {
        SCOPED_TRACE(profile);
        EXPECT_EQ(sheet.findChild<ExportPresetRow*>(profile)->fields().detail, "Estimating\u2026");
    }

    ASSERT_TRUE(surroundings.executor.runUntil(
        [&] {
            QCoreApplication::processEvents();
            return text->text().toStdString() != "Estimating\u2026"
                && std::ranges::none_of(profiles, [&](const char* profile) { return sheet.findChild<ExportPresetRow*>(profile)->fields().detail == "Estimating\u2026"; });
        },
        300));
    settle();
    const auto refined = exports.estimatedFileSizeRange();
    ASSERT_TRUE(refined);
    EXPECT_EQ(refined->lower, refined->upper);
    EXPECT_NE(refined, exports.estimatedVideoFileSizeRange(*exports.exportResolution(), *exports.exportVideoQualityPercent()));
    EXPECT_EQ(text->text().toStdString(), *EditorExports::formatEstimatedFileSize(refined));
    saveScreenshot(sheet, "estimate-from-trial.png");

    exports.showExportSheet().set(false);
    exports.stopExportSizeTrials();
    exports.showExportSheet().set(true);
    EXPECT_TRUE(exports.isEstimatingFileSize());
    delete &sheet;
}
