#include "app/editor/look/EditorLook.h"
#include "app/editor/saving/EditorSaving.h"
#include "app/editor/annotations/EditorAnnotations.h"
#include "app/editor/tests/EditorTestSupport.h"
#include "app/editor/tests/RecordingExporters.h"
#include "app/editor/export/EditorExports.h"

#include <gtest/gtest.h>

using namespace kestrovane;
using namespace kestrovane::test;

namespace {

// A screenshot editor whose image runs go to recording exporters.
struct ImageRunSurroundings : EditorSurroundings {
    ExporterFactory<RecordingImageExporter> exporters;

    std::shared_ptr<EditorViewModel> openScreenshot(bool withImage = true)
    {
        auto services = EditorSurroundings::services();
        services.makeImageExporter = exporters.make();
        Project screenshot = annotatedProject(*preferences.defaults, MediaKind::screenshot);
        auto editor = EditorViewModel::make(std::move(screenshot), saveQueueID, std::nullopt, false, false, true, services);
        if (withImage)
            editor->sourceImage.set(std::make_shared<const QImage>(8, 6, QImage::Format_ARGB32_Premultiplied));
        executor.runUntilIdle();
        return editor;
    }
};

struct Outcome {
    std::vector<std::optional<ExportedFile>> files;
    std::vector<std::exception_ptr> errors;

    ImageExporting::Completion completion()
    {
        return [this](std::optional<ExportedFile> file, std::exception_ptr error) {
            files.push_back(std::move(file));
            errors.push_back(std::move(error));
        };
    }
};

std::optional<ExportError::Kind> errorKind(const std::exception_ptr& error)
{
    try {
        if (error)
            std::rethrow_exception(error);
    } catch (const ExportError& failure) {
        return failure.kind();
    } catch (...) {
    }
    return std::nullopt;
}

bool start(EditorViewModel& editor, const ImageExportLease& lease, const ImageExportRunSnapshot& snapshot, ImageExporting::Completion completion,
    std::function<void(double)> progress = {})
{
    return editor.exports().startImageExport(lease, snapshot, ExportPreset::square1x1, ExportFormat::jpeg, 2,
        Url::fileUrl("/out/shot.jpg"), std::nullopt,
        std::move(progress), std::move(completion));
}

}

TEST(EditorViewModelImageExportRuns, ARunGetsTheFrozenSnapshotAndItsResultBeforeTheLeaseEnds)
{
    ImageRunSurroundings surroundings;
    auto editor = surroundings.openScreenshot();
    editor->annotations().mosaicRegions().set({ Rect { 0.1, 0.1, 0.2, 0.2 } });
    editor->exports().jpegQuality().set(0.6);
    const auto lease = editor->exports().imageExportOwnership().begin(ImageExportOwner::exportSheet());
    ASSERT_TRUE(lease);
    const ImageExportRunSnapshot snapshot(editor->exports());
    editor->exports().jpegQuality().set(0.9);

    std::optional<ImageExportLease> grantedInsideCompletion;
    bool completed = false;
    ASSERT_TRUE(start(*editor, *lease, snapshot, [&](std::optional<ExportedFile> file, std::exception_ptr) {
        completed = file.has_value();
        grantedInsideCompletion = editor->exports().imageExportOwnership().begin(ImageExportOwner::clipboard());
    }));

    ASSERT_EQ(surroundings.exporters.made.size(), 1u);
    const auto& call = surroundings.exporters.last().calls.at(0);
    EXPECT_EQ(call.mosaicRegions, (std::vector<Rect> { Rect { 0.1, 0.1, 0.2, 0.2 } }));
    EXPECT_EQ(call.jpegQuality, 0.6);
    EXPECT_EQ(call.preset, ExportPreset::square1x1);
    EXPECT_EQ(call.format, ExportFormat::jpeg);
    EXPECT_EQ(call.resolutionScale, 2);
    EXPECT_EQ(call.sourceImage.size(), QSize(8, 6));
    EXPECT_EQ(editor->exports().imageExporter(), surroundings.exporters.made.back());

    surroundings.exporters.last().succeed();
    EXPECT_TRUE(completed);
    EXPECT_FALSE(grantedInsideCompletion) << "the lease is still held while the holder's completion runs";
    EXPECT_FALSE(editor->exports().imageExportOwnership().activeLease);
    EXPECT_FALSE(editor->exports().imageExporter());
}

TEST(EditorViewModelImageExportRuns, ASnapshotWithoutItsImageFailsAtOnceAndEndsTheLease)
{
    ImageRunSurroundings surroundings;
    auto editor = surroundings.openScreenshot(false);
    const auto lease = editor->exports().imageExportOwnership().begin(ImageExportOwner::exportSheet());
    const ImageExportRunSnapshot snapshot(editor->exports());
    Outcome outcome;

    EXPECT_FALSE(start(*editor, *lease, snapshot, outcome.completion()));

    ASSERT_EQ(outcome.errors.size(), 1u);
    EXPECT_EQ(errorKind(outcome.errors[0]), ExportError::Kind::imageNotLoaded);
    EXPECT_FALSE(editor->exports().imageExportOwnership().activeLease);
    EXPECT_TRUE(surroundings.exporters.made.empty());
}

TEST(EditorViewModelImageExportRuns, StartsAreRefusedWithoutTheLeaseOrWhileARunIsInFlight)
{
    ImageRunSurroundings surroundings;
    auto editor = surroundings.openScreenshot();
    const auto first = editor->exports().imageExportOwnership().begin(ImageExportOwner::exportSheet());
    const ImageExportRunSnapshot snapshot(editor->exports());
    editor->exports().imageExportOwnership().release(*first);
    const auto second = editor->exports().imageExportOwnership().begin(ImageExportOwner::exportSheet());
    Outcome stale;
    EXPECT_FALSE(start(*editor, *first, snapshot, stale.completion()));
    EXPECT_TRUE(stale.errors.empty());

    Outcome running;
    ASSERT_TRUE(start(*editor, *second, snapshot, running.completion()));
    Outcome again;
    EXPECT_FALSE(start(*editor, *second, snapshot, again.completion()));
    EXPECT_TRUE(again.errors.empty());
    ASSERT_EQ(surroundings.exporters.made.size(), 1u);

    // The first run is still the one that ends the lease.
    surroundings.exporters.last().succeed();
    EXPECT_EQ(running.files.size(), 1u);
    EXPECT_FALSE(editor->exports().imageExportOwnership().activeLease);
}

TEST(EditorViewModelImageExportRuns, CancellingReleasesALeaseWithoutARunAndStopsACancellableOne)
{
    ImageRunSurroundings surroundings;
    auto editor = surroundings.openScreenshot();
    const auto unused = editor->exports().imageExportOwnership().begin(ImageExportOwner::exportSheet());
    EXPECT_TRUE(editor->exports().cancelImageExport(*unused));
    EXPECT_FALSE(editor->exports().imageExportOwnership().activeLease);
    EXPECT_FALSE(editor->exports().cancelImageExport(*unused));

    const auto lease = editor->exports().imageExportOwnership().begin(ImageExportOwner::exportSheet());
    const ImageExportRunSnapshot snapshot(editor->exports());
    Outcome outcome;
    std::vector<double> progress;
    ASSERT_TRUE(start(*editor, *lease, snapshot, outcome.completion(), [&](double value) { progress.push_back(value); }));
    auto& exporter = surroundings.exporters.last();
    exporter.calls[0].progressHandler(0.5);
    EXPECT_TRUE(editor->exports().cancelImageExport(*lease));
    surroundings.executor.runUntilIdle();
    exporter.succeed();

    EXPECT_TRUE(progress.empty()) << "an update posted before the cancel reaches nobody";
    EXPECT_TRUE(outcome.files.empty());
    EXPECT_FALSE(editor->exports().imageExportOwnership().activeLease);
}

TEST(EditorViewModelImageExportRuns, ARunThatCanNoLongerBeCancelledDeliversItsResult)
{
    ImageRunSurroundings surroundings;
    auto editor = surroundings.openScreenshot();
    const auto lease = editor->exports().imageExportOwnership().begin(ImageExportOwner::exportSheet());
    const ImageExportRunSnapshot snapshot(editor->exports());
    Outcome outcome;
    std::vector<double> progress;
    ASSERT_TRUE(start(*editor, *lease, snapshot, outcome.completion(), [&](double value) { progress.push_back(value); }));
    auto& exporter = surroundings.exporters.last();
    exporter.cancellable = false;

    EXPECT_FALSE(editor->exports().cancelImageExport(*lease));
    EXPECT_TRUE(editor->exports().imageExportOwnership().owns(*lease));
    exporter.calls[0].progressHandler(0.5);
    surroundings.executor.runUntilIdle();
    exporter.succeed();

    EXPECT_EQ(progress, std::vector<double> { 0.5 });
    EXPECT_EQ(outcome.files.size(), 1u);
    EXPECT_FALSE(editor->exports().imageExportOwnership().activeLease);
}

TEST(EditorViewModelImageExportRuns, WithoutAnExporterTheRunFailsAsNotStarted)
{
    EditorSurroundings surroundings;
    Project screenshot = annotatedProject(*surroundings.preferences.defaults, MediaKind::screenshot);
    auto editor = surroundings.open(screenshot);
    editor->sourceImage.set(std::make_shared<const QImage>(4, 4, QImage::Format_ARGB32_Premultiplied));
    const auto lease = editor->exports().imageExportOwnership().begin(ImageExportOwner::exportSheet());
    Outcome outcome;

    EXPECT_FALSE(start(*editor, *lease, ImageExportRunSnapshot(editor->exports()), outcome.completion()));

    ASSERT_EQ(outcome.errors.size(), 1u);
    EXPECT_EQ(errorKind(outcome.errors[0]), ExportError::Kind::exportSessionCreationFailed);
    EXPECT_FALSE(editor->exports().imageExportOwnership().activeLease);
}

TEST(EditorViewModelImageExportRuns, ASuccessfulFileExportRecordsTheSnapshotsEightSettings)
{
    ImageRunSurroundings surroundings;
    auto editor = surroundings.openScreenshot();
    editor->look().exportPreset().set(ExportPreset::portrait4x5);
    editor->exports().exportFormat().set(ExportFormat::jpeg);
    editor->exports().exportResolution().set(ExportResolution::two);
    editor->exports().exportVideoQualityPercent().set(81);
    editor->exports().exportGifQualityPercent().set(42);
    editor->exports().imageExportScalePreset().set(ImageExportScalePreset::custom);
    editor->exports().imageExportWidthPx().set(1234);
    editor->exports().jpegQuality().set(0.7);
    const ImageExportRunSnapshot snapshot(editor->exports());
    editor->look().exportPreset().set(ExportPreset::wide16x9);
    editor->exports().jpegQuality().set(0.2);
    editor->saving().needsSave().set(false);
    const auto undoable = editor->undoManager().canUndo();
    int projectChanges = 0;
    auto counting = editor->project.changes().connect([&](const Project&) { ++projectChanges; });

    editor->exports().recordSuccessfulImageExport(snapshot);

    const Project& project = *editor->project;
    EXPECT_EQ(project.lastExportPreset, ExportPreset::portrait4x5);
    EXPECT_EQ(project.lastExportFormat, ExportFormat::jpeg);
    EXPECT_EQ(project.lastExportVideoQualityPercent, 81);
    EXPECT_EQ(project.lastGifQualityPercent, 42);
    EXPECT_EQ(project.lastExportResolution, ExportResolution::two);
    EXPECT_EQ(project.lastImageExportWidthPx, 1234);
    EXPECT_EQ(project.lastImageExportScalePreset, ImageExportScalePreset::custom);
    EXPECT_EQ(project.lastExportJpegQuality, 0.7);
    EXPECT_EQ(projectChanges, 8);
    EXPECT_TRUE(*editor->saving().needsSave());
    EXPECT_EQ(editor->undoManager().canUndo(), undoable);
}
