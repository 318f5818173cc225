#include "app/editor/look/EditorLook.h"
#include "app/editor/annotations/EditorAnnotations.h"
#include "app/editor/tests/EditorTestSupport.h"
#include "app/editor/tests/RecordingExporters.h"
#include "app/editor/screenshot/tests/TextRecognitionTestSupport.h"
#include "platform/fs/TemporaryClipboardFolder.h"
#include "platform/image/ImageEncoding.h"
#include "tests/support/TemporaryDirectory.h"
#include "app/editor/export/EditorExports.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sys/stat.h>

using namespace kestrovane;
using namespace kestrovane::test;

namespace {

const char* const couldNotCopy = "Couldn\u2019t copy";

// A screenshot editor whose copies render through a recording exporter into a temporary root of the
// test's, and whose kept files are listed with the test.
struct ClipboardSurroundings : TextRecognitionSurroundings {
    TemporaryDirectory root;
    ExporterFactory<RecordingImageExporter> exporters;
    std::vector<std::string> failuresIncluded;
    std::vector<std::vector<std::string>> recoveriesIncluded;

    std::filesystem::path folder() const { return root / TemporaryClipboardFolder::folderName / TemporaryClipboardFolder::processNamespace(); }

    std::shared_ptr<EditorViewModel> open(const std::string& exportName = "Shot")
    {
        auto services = EditorSurroundings::services();
        services.textRecognizer = recognizer;
        services.textClipboard = clipboard;
        services.makeImageExporter = exporters.make();
        services.temporaryDirectory = root.path();
        services.recoveryReview.includeFailure = [this](const std::exception& error) {
            failuresIncluded.push_back(error.what());
            return true;
        };
        services.recoveryReview.includeCurrentExportRecovery = [this](const std::filesystem::path&, const std::vector<std::string>& paths,
                                                                   const std::string&) { recoveriesIncluded.push_back(paths); };
        auto editor = EditorViewModel::make(annotatedProject(*preferences.defaults, MediaKind::screenshot), saveQueueID, std::nullopt, false,
            false, true, services);
        QImage image(6, 4, QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::red);
        editor->sourceImage.set(std::make_shared<const QImage>(image));
        editor->exports().exportFilename().set(exportName);
        executor.runUntilIdle();
        return editor;
    }

    // The exporter's commit: a real PNG where the run was told to write, then its result.
    void commitLastRender(std::optional<ExportRecoveryWarning> warning = std::nullopt)
    {
        auto& call = exporters.last().calls.back();
        const auto bytes = encodedPng(call.sourceImage);
        std::ofstream(call.outputURL.path(), std::ios::binary) << *bytes;
        exporters.last().succeed(std::move(warning));
        runBackgroundWork();
        executor.runUntilIdle();
    }

    std::vector<std::string> folderNames() const
    {
        std::vector<std::string> names;
        for (const auto& entry : std::filesystem::directory_iterator(folder()))
            names.push_back(entry.path().filename().string());
        std::sort(names.begin(), names.end());
        return names;
    }
};

void writeFile(const std::filesystem::path& file, std::filesystem::file_time_type modified)
{
    std::ofstream(file) << "old";
    std::filesystem::last_write_time(file, modified);
}

}

TEST(EditorViewModelClipboardCopy, SelectedTextIsCopiedInsteadOfTheImage)
{
    ClipboardSurroundings surroundings;
    auto editor = surroundings.open();
    const auto line = textLine(0, "Hi", { 0.1, 0.1, 0.2, 0.05 });
    editor->screenshot().textRecognition().recognizedTextLines().set({ line });
    editor->screenshot().textRecognition().selectRecognizedTextFragments(line.fragments);

    EXPECT_TRUE(editor->exports().copyToClipboard(nullptr));

    EXPECT_EQ(surroundings.clipboard->contents, std::vector<std::string> { "Hi" });
    EXPECT_EQ(*editor->exports().copyFeedback(), "Copied!");
    EXPECT_TRUE(surroundings.exporters.made.empty());
    EXPECT_FALSE(editor->exports().imageExportOwnership().activeLease);
    EXPECT_TRUE(editor->exports().copySelectedRecognizedText(nullptr));
}

TEST(EditorViewModelClipboardCopy, ACopyPutsThePngTiffAndFileOnTheClipboard)
{
    ClipboardSurroundings surroundings;
    auto editor = surroundings.open();
    editor->exports().exportFormat().set(ExportFormat::jpeg);
    editor->look().exportPreset().set(ExportPreset::square1x1);

    ASSERT_TRUE(editor->exports().copyToClipboard(nullptr));
    EXPECT_TRUE(*editor->exports().isCopyingToClipboard());
    ASSERT_EQ(surroundings.exporters.made.size(), 1u);
    const auto& call = surroundings.exporters.last().calls.at(0);
    EXPECT_EQ(call.format, ExportFormat::png);
    EXPECT_EQ(call.resolutionScale, 1);
    EXPECT_EQ(call.preset, ExportPreset::square1x1);
    EXPECT_FALSE(call.outputPathLease);
    EXPECT_EQ(call.outputURL.path(), (surroundings.folder() / "Shot.png").string());
    EXPECT_EQ(editor->exports().imageExportOwnership().activeLease->owner, ImageExportOwner::clipboard());

    surroundings.commitLastRender();

    ASSERT_EQ(surroundings.clipboard->images.size(), 1u);
    const auto& payload = surroundings.clipboard->images[0];
    EXPECT_EQ(payload.fileURL, surroundings.folder() / "Shot.png");
    EXPECT_TRUE(std::filesystem::is_regular_file(payload.fileURL));
    EXPECT_TRUE(decodedImage(payload.pngData));
    ASSERT_TRUE(payload.tiffData) << "TIFF needs the image-format plugins";
    EXPECT_EQ(decodedImage(*payload.tiffData)->size(), QSize(6, 4));
    EXPECT_EQ(*editor->exports().copyFeedback(), "Copied!");
    EXPECT_FALSE(*editor->exports().isCopyingToClipboard());
    EXPECT_FALSE(editor->exports().imageExportOwnership().activeLease);
    EXPECT_EQ(editor->project->lastExportFormat, std::nullopt) << "a copy records nothing";
}

TEST(EditorViewModelClipboardCopy, ASecondPressWhileCopyingDoesNothing)
{
    ClipboardSurroundings surroundings;
    auto editor = surroundings.open();
    ASSERT_TRUE(editor->exports().copyToClipboard(nullptr));
    editor->exports().copyFeedback().set(std::nullopt);

    EXPECT_FALSE(editor->exports().copyToClipboard(nullptr));

    EXPECT_EQ(surroundings.exporters.made.size(), 1u);
    EXPECT_EQ(*editor->exports().copyFeedback(), std::nullopt);
}

TEST(EditorViewModelClipboardCopy, RefusalsBeforeTheRenderShowCouldNotCopyAndLeaveOthersAlone)
{
    struct Case {
        const char* name;
        std::function<void(ClipboardSurroundings&, EditorViewModel&)> arrange;
    };
    const std::vector<Case> cases {
        { "a file export holds the lease",
            [](ClipboardSurroundings&,
                EditorViewModel& editor) { editor.exports().imageExportOwnership().begin(ImageExportOwner::exportSheet()); } },
        { "the screenshot is not loaded", [](ClipboardSurroundings&, EditorViewModel& editor) { editor.sourceImage.set(nullptr); } },
        { "a linked clipboard folder",
            [](ClipboardSurroundings& surroundings, EditorViewModel&) {
                std::filesystem::create_directory(surroundings.root / "elsewhere");
                std::filesystem::create_directory_symlink(surroundings.root / "elsewhere", surroundings.root / TemporaryClipboardFolder::folderName);
            } },
        { "a clipboard folder others can read",
            [](ClipboardSurroundings& surroundings, EditorViewModel&) {
                const auto shared = surroundings.root / TemporaryClipboardFolder::folderName;
                std::filesystem::create_directory(shared);
                ::chmod(shared.c_str(), 0755);
            } },
        { "a clipboard folder that is a file",
            [](ClipboardSurroundings& surroundings, EditorViewModel&) { std::ofstream(surroundings.root / TemporaryClipboardFolder::folderName) << "x"; } },
        { "an annotation timing drag refuses to commit",
            [](ClipboardSurroundings&, EditorViewModel& editor) { editor.annotations().setActiveVideoAnnotationTimingEditID(Uuid::random()); } },
    };
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        ClipboardSurroundings surroundings;
        auto editor = surroundings.open();
        testCase.arrange(surroundings, *editor);
        const auto lease = editor->exports().imageExportOwnership().activeLease;

        EXPECT_FALSE(editor->exports().copyToClipboard(nullptr));

        EXPECT_EQ(*editor->exports().copyFeedback(), couldNotCopy);
        EXPECT_FALSE(*editor->exports().isCopyingToClipboard());
        EXPECT_TRUE(surroundings.exporters.made.empty());
        EXPECT_EQ(editor->exports().imageExportOwnership().activeLease, lease);
        EXPECT_TRUE(surroundings.clipboard->images.empty());
    }
}

TEST(EditorViewModelClipboardCopy, ATakenNameGetsTheNextFreeSuffixAndNoFileIsOverwritten)
{
    ClipboardSurroundings surroundings;
    auto editor = surroundings.open();
    ASSERT_TRUE(editor->exports().copyToClipboard(nullptr));
    surroundings.commitLastRender();
    std::ofstream(surroundings.folder() / "Shot 2.png") << "another copy's";

    ASSERT_TRUE(editor->exports().copyToClipboard(nullptr));

    EXPECT_EQ(surroundings.exporters.last().calls.back().outputURL.path(), (surroundings.folder() / "Shot 3.png").string());
    surroundings.commitLastRender();
    EXPECT_EQ(surroundings.folderNames(), (std::vector<std::string> { "Shot 2.png", "Shot 3.png", "Shot.png" }));
    std::ifstream other(surroundings.folder() / "Shot 2.png");
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(other), {}), "another copy's");
}

TEST(EditorViewModelClipboardCopy, PruningRemovesOldFilesThenTheOldestBeyondThirtyTwo)
{
    ClipboardSurroundings surroundings;
    auto editor = surroundings.open("New");
    std::filesystem::create_directories(surroundings.folder());
    std::filesystem::permissions(surroundings.root / TemporaryClipboardFolder::folderName, std::filesystem::perms::owner_all);
    std::filesystem::permissions(surroundings.folder(), std::filesystem::perms::owner_all);
    const auto now = std::filesystem::file_time_type::clock::now();
    for (int index = 0; index < 40; ++index)
        writeFile(surroundings.folder() / ("fresh " + std::to_string(100 + index)), now - std::chrono::minutes(40 - index));
    writeFile(surroundings.folder() / "stale", now - std::chrono::hours(25));

    ASSERT_TRUE(editor->exports().copyToClipboard(nullptr));

    const auto names = surroundings.folderNames();
    ASSERT_EQ(names.size(), 32u);
    EXPECT_EQ(names.front(), "fresh 108");
    EXPECT_EQ(names.back(), "fresh 139");
}

TEST(EditorViewModelClipboardCopy, AFailedRenderShowsCouldNotCopyAndListsKeptFiles)
{
    ClipboardSurroundings surroundings;
    auto editor = surroundings.open();
    ASSERT_TRUE(editor->exports().copyToClipboard(nullptr));
    const auto kept = surroundings.folder() / ".Shot.png.partial";
    std::ofstream(kept) << "kept";

    surroundings.exporters.last().fail(ExportError::outputRecoveryRequired({ kept.string() }, std::nullopt));
    surroundings.executor.runUntilIdle();

    EXPECT_EQ(surroundings.failuresIncluded.size(), 1u);
    EXPECT_TRUE(std::filesystem::exists(kept));
    EXPECT_EQ(*editor->exports().copyFeedback(), couldNotCopy);
    EXPECT_FALSE(*editor->exports().isCopyingToClipboard());
    EXPECT_FALSE(editor->exports().imageExportOwnership().activeLease);
    EXPECT_TRUE(surroundings.clipboard->images.empty());
}

TEST(EditorViewModelClipboardCopy, AnUnreadableRenderedFileShowsCouldNotCopy)
{
    ClipboardSurroundings surroundings;
    auto editor = surroundings.open();
    ASSERT_TRUE(editor->exports().copyToClipboard(nullptr));

    surroundings.exporters.last().succeed();
    surroundings.runBackgroundWork();
    surroundings.executor.runUntilIdle();

    EXPECT_EQ(*editor->exports().copyFeedback(), couldNotCopy);
    EXPECT_FALSE(*editor->exports().isCopyingToClipboard());
    EXPECT_TRUE(surroundings.clipboard->images.empty());
}

TEST(EditorViewModelClipboardCopy, AWarningIsShownAndItsFilesListed)
{
    ClipboardSurroundings surroundings;
    auto editor = surroundings.open();
    ASSERT_TRUE(editor->exports().copyToClipboard(nullptr));

    surroundings.commitLastRender(ExportRecoveryWarning { "kept", "Copied, but a file was kept.", { "/kept/a" }, "/journal" });

    EXPECT_EQ(surroundings.recoveriesIncluded, (std::vector<std::vector<std::string>> { { "/kept/a" } }));
    EXPECT_EQ(*editor->exports().copyFeedback(), "Copied, but a file was kept.");
    EXPECT_EQ(surroundings.clipboard->images.size(), 1u);
}

TEST(EditorViewModelClipboardCopy, TheClipboardIsWrittenEvenWhenTheEditorClosedMeanwhile)
{
    ClipboardSurroundings surroundings;
    auto editor = surroundings.open();
    ASSERT_TRUE(editor->exports().copyToClipboard(nullptr));
    auto& call = surroundings.exporters.last().calls.back();
    std::ofstream(call.outputURL.path(), std::ios::binary) << *encodedPng(call.sourceImage);
    surroundings.exporters.last().succeed();
    editor.reset();

    surroundings.runBackgroundWork();
    surroundings.executor.runUntilIdle();

    EXPECT_EQ(surroundings.clipboard->images.size(), 1u);
}

TEST(EditorViewModelClipboardCopy, NothingIsCopiedFromAVideo)
{
    ClipboardSurroundings surroundings;
    auto editor = surroundings.open();
    editor->updateProject([](Project& changed) { changed.mediaKind = MediaKind::video; });

    EXPECT_FALSE(editor->exports().copyToClipboard(nullptr));
    EXPECT_FALSE(editor->exports().copySelectedRecognizedText(nullptr));

    EXPECT_EQ(*editor->exports().copyFeedback(), std::nullopt);
    EXPECT_TRUE(surroundings.exporters.made.empty());
}

TEST(EditorViewModelCopyFeedback, TheTextStaysTwoSecondsAfterTheLastCopy)
{
    EditorSurroundings surroundings;
    Project project = makeProject(*surroundings.preferences.defaults);
    project.clips = { clipOver(0, 4) };
    auto opened = surroundings.open(project);
    auto& editor = *opened;
    auto& clock = surroundings.clock;
    auto& executor = surroundings.executor;

    editor.exports().showCopyFeedback("Copied!");
    clock.advance(1);
    executor.runUntilIdle();
    editor.exports().showCopyFeedback("Copied!");
    clock.advance(1.5);
    executor.runUntilIdle();
    EXPECT_EQ(editor.exports().copyFeedback().get(), "Copied!");

    clock.advance(0.6);
    executor.runUntilIdle();
    EXPECT_FALSE(editor.exports().copyFeedback()->has_value());
}
