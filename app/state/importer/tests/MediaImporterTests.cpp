#include "app/state/importer/MediaImporter.h"

#include "app/state/imports/MediaImportFiles.h"
#include "app/state/tests/AppStateTestSupport.h"
#include "app/storage/durable/ExportOutputPathRegistry.h"
#include "platform/media/tests/GeneratedClip.h"

#include <QBuffer>
#include <QImage>
#include <fstream>
#include <iterator>
#include <gtest/gtest.h>

namespace kestrovane::appStateMediaImportTests {

using namespace kestrovane;

namespace {

bool isWritableByAnExport(const std::filesystem::path& file)
{
    return ExportOutputPathRegistry::shared().withState([&](ExportOutputPathRegistry::State& registry) {
        auto lease = registry.acquire(Url::fileUrl(file.string()));
        if (lease)
            registry.release(*lease);
        return lease.has_value();
    });
}

struct MediaImportTest : ::testing::Test, test::AppStateFixture {
    std::filesystem::path movies = folder / "Movies";
    std::vector<std::filesystem::path> roots;
    // The sidecar reads and project builds the import asked for.
    std::vector<std::pair<std::filesystem::path, double>> sidecarReads;
    std::vector<RecordingResultHandler::Input> builds;
    // What happened to the screenshot preview stack, in order.
    test::StepLog preview;
    test::PreviewJournal previewJournal { preview };
    bool sidecarIsUsable = true;
    bool builderFails = false;
    std::optional<Url> panelAnswer;
    int panelRuns = 0;

    MediaImportTest()
    {
        lease.start([] {}).wait();
        roots = MediaImportFiles::defaultInputSidecarRoots();
        for (const auto& root : roots)
            std::filesystem::create_directories(root);
        std::filesystem::create_directories(movies);
        auto environment = this->environment(previewJournal.hooks());
        auto& services = environment.services;
        // Media types by extension, as the shell's database answers them.
        services.contentType = [](const Url& url) -> std::optional<ContentType> {
            const auto extension = url.pathExtension();
            if (extension == "mov")
                return ContentType { "video/quicktime", {} };
            if (extension == "m4a")
                return ContentType { "audio/mp4", {} };
            if (extension == "kestrovane")
                return ContentType { "video/x-pretend", {} };
            return std::nullopt;
        };
        services.rebuildInputSidecar = [this](const std::filesystem::path& movie, double duration,
                                           std::function<void(std::optional<ImportedInputSidecar>)> done) {
            sidecarReads.emplace_back(movie, duration);
            if (!sidecarIsUsable)
                return done(std::nullopt);
            done(ImportedInputSidecar { true, true, 2, 12, CursorRecording(60, { 64, 36 }, { 64, 36 }, std::nullopt, {}), std::nullopt });
        };
        services.makeImportedMovieProject = [this](RecordingResultHandler::Input input, RecordingResultHandler::Completion done) {
            builds.push_back(input);
            if (builderFails)
                return done({ std::nullopt, std::make_exception_ptr(std::runtime_error("no")) });
            Project project(input.movie, input.estimatedDuration, *preferences.defaults);
            project.cursorRecording = input.cursorRecording;
            project.recordingPixelScale = input.recordingPixelScale;
            project.isWindowCapture = input.isWindowCapture;
            done({ std::move(project), nullptr });
        };
        services.runMediaImportOpenPanel = [this] {
            ++panelRuns;
            return panelAnswer;
        };
        state = AppState::make(std::move(environment));
    }

    std::filesystem::path movie(const std::filesystem::path& at)
    {
        test::writeClip(at, { .frameTimes = test::evenFrameTimes(1.0, 10), .lastFrameDuration = 0.1 });
        return at;
    }

    // Imports the movie and waits for the answer.
    std::optional<std::optional<Uuid>> import(const std::filesystem::path& file, bool presentsError = true, bool headless = false,
        const std::function<void()>& whileLoading = {})
    {
        auto answer = std::make_shared<std::optional<std::optional<Uuid>>>();
        state->mediaImporter().importVideoForEditing(Url::fileUrl(file.string()), presentsError, headless, [answer](std::optional<Uuid> session) { *answer = session; });
        if (whileLoading)
            whileLoading();
        executor.runUntil([&] { return answer->has_value(); }, 20);
        return *answer;
    }

    const std::filesystem::path& temporaryRecordings() const { return roots.at(1); }
};

}

TEST_F(MediaImportTest, FilesWithoutAMovingPictureOrALengthOpenNothing)
{
    struct Case {
        const char* name;
        std::function<std::filesystem::path()> make;
        std::string sentence;
    };
    const std::vector<Case> cases {
        { "sound only", [&] { test::writeAudioOnlyClip(movies / "sound.mov", 1); return movies / "sound.mov"; }, "“sound.mov” has no video to edit." },
        { "sound with cover art", [&] { test::writeAudioWithCoverArtClip(movies / "song.m4a", 1); return movies / "song.m4a"; },
            "“song.m4a” has no video to edit." },
        { "no length", [&] { test::writeEmptyVideoClip(movies / "empty.mov"); return movies / "empty.mov"; }, "“empty.mov” has no video to edit." },
        { "broken", [&] { std::ofstream(movies / "broken.mov") << "not a movie"; return movies / "broken.mov"; },
            "“broken.mov” isn’t a movie that Kestrovane can read." },
        { "missing", [&] { return movies / "missing.mov"; }, "“missing.mov” is no longer there." },
    };
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        const auto file = testCase.make();
        const auto answer = import(file);
        ASSERT_TRUE(answer);
        EXPECT_EQ(*answer, std::nullopt);
        EXPECT_EQ(takeQueuedErrors(), std::vector<std::string> { "Couldn’t import video\n" + testCase.sentence });
        EXPECT_TRUE(editorWindows.shownProjects.empty());
        EXPECT_TRUE(isWritableByAnExport(file));
    }
}

TEST_F(MediaImportTest, OnlyAMovieInATrustedFolderBringsItsSidecarAlong)
{
    const auto trusted = movie(temporaryRecordings() / "Recording 1.mov");
    const auto answer = import(trusted);
    ASSERT_TRUE(answer && *answer);
    ASSERT_EQ(sidecarReads.size(), 1u);
    EXPECT_EQ(sidecarReads[0].first, trusted);
    EXPECT_NEAR(sidecarReads[0].second, 1.0, 0.01);
    ASSERT_EQ(builds.size(), 1u);
    const auto& input = builds[0];
    EXPECT_TRUE(input.options.loadsActualDuration && input.options.runsAutoZoom && input.options.measuresWindowCorner);
    EXPECT_TRUE(input.isWindowCapture && input.preservesAlpha);
    EXPECT_EQ(input.recordingPixelScale, 2);
    EXPECT_EQ(input.windowCornerRadius, 12);
    ASSERT_EQ(editorWindows.shownProjects.size(), 1u);
    const auto& project = editorWindows.shownProjects[0];
    EXPECT_EQ(**answer, project.id);
    EXPECT_TRUE(project.cursorRecording);
    EXPECT_EQ(project.recordingPixelScale, 2);
    EXPECT_EQ(project.name, "Recording 1");

    // The same pair elsewhere is a plain movie: the sidecar is never read.
    const auto copy = movies / "Recording 1.mov";
    std::filesystem::copy_file(trusted, copy);
    ASSERT_TRUE(import(copy));
    EXPECT_EQ(sidecarReads.size(), 1u);
    ASSERT_EQ(editorWindows.shownProjects.size(), 2u);
    EXPECT_FALSE(editorWindows.shownProjects[1].cursorRecording);
    EXPECT_EQ(editorWindows.shownProjects[1].recordingPixelScale, 1);
    EXPECT_TRUE(isWritableByAnExport(copy));
    EXPECT_TRUE(takeQueuedErrors().empty());
}

TEST_F(MediaImportTest, AnUnusableSidecarOrAFailedBuildGivesAPlainProject)
{
    struct Case {
        const char* name;
        bool sidecarUsable;
        bool builderFails;
        std::size_t builds;
    };
    const std::vector<Case> cases {
        { "no usable sidecar", false, false, 0 },
        { "the builder fails", true, true, 1 },
    };
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        builds.clear();
        editorWindows.shownProjects.clear();
        sidecarIsUsable = testCase.sidecarUsable;
        builderFails = testCase.builderFails;
        // Only blanks before the extension: the project keeps its own name.
        const auto file = movie(temporaryRecordings() / (std::string("   ") + testCase.name + ".mov"));
        std::filesystem::rename(file, temporaryRecordings() / "   .mov");
        ASSERT_TRUE(import(temporaryRecordings() / "   .mov"));
        EXPECT_EQ(builds.size(), testCase.builds);
        ASSERT_EQ(editorWindows.shownProjects.size(), 1u);
        const auto& project = editorWindows.shownProjects[0];
        EXPECT_EQ(project.recordingPixelScale, 1);
        EXPECT_FALSE(project.cursorRecording);
        EXPECT_TRUE(project.name.starts_with("Kestrovane_")) << project.name;
        std::filesystem::remove(temporaryRecordings() / "   .mov");
    }
}

TEST_F(MediaImportTest, InsideMeansBeneathARootWithLinksResolved)
{
    const auto& root = temporaryRecordings();
    std::filesystem::create_directories(root / "nested");
    const auto sibling = root.parent_path() / (root.filename().string() + "-other");
    std::filesystem::create_directories(sibling);
    std::filesystem::create_directory_symlink(movies, root / "link-out");
    std::filesystem::create_directory_symlink(root, movies / "link-in");
    struct Case {
        const char* name;
        std::filesystem::path file;
        bool inside;
    };
    const std::vector<Case> cases {
        { "directly inside", root / "a.mov", true },
        { "nested", root / "nested" / "a.mov", true },
        { "the root itself", root, false },
        { "a sibling sharing the root's name", sibling / "a.mov", false },
        { "through a link out of the root", root / "link-out" / "a.mov", false },
        { "through a link into the root", movies / "link-in" / "a.mov", true },
        { "dot-dot out of the root", root / ".." / "elsewhere.mov", false },
    };
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        EXPECT_EQ(MediaImportFiles::isInside(Url::fileUrl(testCase.file.string()), roots), testCase.inside);
    }
    // A root given with its trailing separator is the same root.
    EXPECT_TRUE(MediaImportFiles::isInside(Url::fileUrl((root / "a.mov").string()), { root.string() + "/" }));
}

TEST_F(MediaImportTest, AMovieAnExportWritesOrARecordingThatStartsMeanwhileOpensNothing)
{
    const auto file = movie(movies / "clip.mov");
    auto exportLease = ExportOutputPathRegistry::shared().withState(
        [&](ExportOutputPathRegistry::State& registry) { return registry.acquire(Url::fileUrl(file.string())); });
    ASSERT_TRUE(exportLease);
    const auto refused = import(file);
    ASSERT_TRUE(refused);
    EXPECT_EQ(*refused, std::nullopt);
    EXPECT_EQ(takeQueuedErrors(), std::vector<std::string> { "Wait for the current export to finish before opening this file." });
    ExportOutputPathRegistry::shared().withState([&](ExportOutputPathRegistry::State& registry) { return registry.release(*exportLease); });

    // Automation's import asks again once the movie is read: a recording started meanwhile wins, silently.
    const auto late = import(file, false, true, [&] { screenRecorder->recording = true; });
    ASSERT_TRUE(late);
    EXPECT_EQ(*late, std::nullopt);
    EXPECT_TRUE(takeQueuedErrors().empty());
    EXPECT_TRUE(editorWindows.shownProjects.empty());
    EXPECT_TRUE(isWritableByAnExport(file));
}

// A movie that no export writes is granted its protection; when no editor window can open it, the
// user is told that, never that an export is running.
TEST_F(MediaImportTest, AMovieNoExportWritesIsNeverRefusedAsAnExportsTarget)
{
    const auto file = movie(movies / "handed.mov");
    ASSERT_TRUE(isWritableByAnExport(file));
    editorWindows.refusesToOpen = true;
    const auto answer = import(file);
    ASSERT_TRUE(answer);
    EXPECT_EQ(*answer, std::nullopt);
    EXPECT_TRUE(editorWindows.shownProjects.empty());
    EXPECT_EQ(takeQueuedErrors(), std::vector<std::string> { "Editor couldn’t be opened" });
    EXPECT_TRUE(isWritableByAnExport(file));

    editorWindows.refusesToOpen = false;
    const auto opened = import(file);
    ASSERT_TRUE(opened);
    ASSERT_EQ(editorWindows.shownProjects.size(), 1u);
    EXPECT_EQ(editorWindows.shownProjects[0].sourceVideoURL.localFilePath(), file.string());
    EXPECT_TRUE(takeQueuedErrors().empty());
}

TEST_F(MediaImportTest, ThePreviewComesBackUnlessAnEditorOpenedAndOneImportRunsAtATime)
{
    const auto file = movie(movies / "clip.mov");
    struct Case {
        const char* name;
        std::optional<Url> chosen;
        std::vector<std::string> steps;
    };
    const std::vector<Case> cases {
        { "cancelled", std::nullopt, { "suspend preview", "restore preview" } },
        // The editor's hand-over hides the stack again before the transition drops it.
        { "a movie", Url::fileUrl(file.string()), { "suspend preview", "suspend preview", "dismiss preview" } },
        { "not a movie", Url::fileUrl((movies / "notes.txt").string()), { "suspend preview", "restore preview" } },
    };
    std::ofstream(movies / "notes.txt") << "text";
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        panelAnswer = testCase.chosen;
        state->mediaImporter().presentMediaImportOpenPanel();
        // While the import runs, a dropped file is refused.
        if (testCase.chosen) {
            EXPECT_FALSE(state->mediaImporter().importMediaForEditing(Url::fileUrl(file.string())));
        }
        executor.runUntil([&] { return !state->screenshotCaptureSession().screenshotPreviewTransitionID; }, 20);
        EXPECT_EQ(preview.take(), testCase.steps);
        takeQueuedErrors();
    }
    EXPECT_EQ(panelRuns, 3);

    // A dropped picture opens at once; a dropped movie is started and answers true.
    QImage picture(8, 8, QImage::Format_RGB32);
    picture.fill(Qt::blue);
    ASSERT_TRUE(picture.save(QString::fromStdString((movies / "shot.png").string())));
    const auto opened = editorWindows.shownProjects.size();
    EXPECT_TRUE(state->mediaImporter().importMediaForEditing(Url::fileUrl((movies / "shot.png").string())));
    EXPECT_EQ(preview.take(), (std::vector<std::string> { "suspend preview", "suspend preview", "dismiss preview" }));
    EXPECT_EQ(editorWindows.shownProjects.size(), opened + 1);
    EXPECT_EQ(editorWindows.shownProjects.back().mediaKind, MediaKind::screenshot);
    EXPECT_TRUE(state->mediaImporter().importMediaForEditing(Url::fileUrl(file.string())));
    EXPECT_EQ(preview.take(), std::vector<std::string> { "suspend preview" });
    executor.runUntil([&] { return !state->screenshotCaptureSession().screenshotPreviewTransitionID; }, 20);
    EXPECT_EQ(preview.take(), (std::vector<std::string> { "suspend preview", "dismiss preview" }));
    EXPECT_EQ(editorWindows.shownProjects.back().mediaKind, MediaKind::video);
}

TEST_F(MediaImportTest, AProjectPackageIsNeverAMovie)
{
    EXPECT_FALSE(state->mediaImporter().isVideoImportURL(Url::fileUrl("/p/Demo.kestrovane")));
    EXPECT_FALSE(state->mediaImporter().isVideoImportURL(Url::fileUrl("/p/Demo.KESTROVANE")));
    EXPECT_TRUE(state->mediaImporter().isVideoImportURL(Url::fileUrl("/p/clip.mov")));
    EXPECT_FALSE(state->mediaImporter().isVideoImportURL(Url::fileUrl("/p/song.m4a")));
    EXPECT_FALSE(state->mediaImporter().isVideoImportURL(Url::fileUrl("/p/unknown")));
}

}

namespace kestrovane::appStateMediaImportRefusalTests {

using namespace kestrovane;

namespace {

std::string fileBytes(const std::filesystem::path& path)
{
    std::ifstream file(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(file), {});
}

void writeBytes(const std::filesystem::path& path, const std::string& bytes)
{
    std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
}

std::string bigEndian32(std::uint32_t value)
{
    return { static_cast<char>(value >> 24), static_cast<char>(value >> 16), static_cast<char>(value >> 8), static_cast<char>(value) };
}

std::uint32_t crc32(std::string_view bytes)
{
    std::uint32_t crc = 0xFFFFFFFFu;
    for (unsigned char byte : bytes) {
        crc ^= byte;
        for (int bit = 0; bit < 8; ++bit)
            crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
    }
    return ~crc;
}

std::string pngChunk(const std::string& type, const std::string& data)
{
    return bigEndian32(static_cast<std::uint32_t>(data.size())) + type + data + bigEndian32(crc32(type + data));
}

// A PNG whose header declares a picture one pixel wide and 100,000,000 rows high.
std::string pngDeclaringAHugeHeight()
{
    const std::string header = bigEndian32(1) + bigEndian32(100'000'000) + std::string("\x08\x06\x00\x00\x00", 5);
    return std::string("\x89PNG\r\n\x1a\n", 8) + pngChunk("IHDR", header) + pngChunk("IDAT", std::string("\x78\x9c\x03\x00\x00\x00\x00\x01", 8))
        + pngChunk("IEND", "");
}

// A real JPEG of noise, so that its coded data is long.
std::string jpegOfNoise()
{
    QImage image(320, 240, QImage::Format_RGB32);
    std::uint32_t state = 12345;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            state = state * 1664525u + 1013904223u;
            image.setPixel(x, y, state | 0xFF000000u);
        }
    }
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    EXPECT_TRUE(image.save(&buffer, "JPEG", 90));
    return bytes.toStdString();
}

// The JPEG with the size in its frame header set to width × height.
std::string jpegClaiming(std::string bytes, std::uint16_t width, std::uint16_t height)
{
    const auto frame = bytes.find("\xFF\xC0");
    EXPECT_NE(frame, std::string::npos);
    bytes[frame + 5] = static_cast<char>(height >> 8);
    bytes[frame + 6] = static_cast<char>(height & 0xFF);
    bytes[frame + 7] = static_cast<char>(width >> 8);
    bytes[frame + 8] = static_cast<char>(width & 0xFF);
    return bytes;
}

struct MediaImportRefusalTest : ::testing::Test, test::AppStateFixture {
    std::filesystem::path files = folder / "Offered";
    test::StepLog preview;
    test::PreviewJournal previewJournal { preview };

    MediaImportRefusalTest()
    {
        lease.start([] {}).wait();
        std::filesystem::create_directories(files);
        state = AppState::make(environment(previewJournal.hooks()));
    }

    // Offers the file as a drop does, and waits until its refusal waits to be shown.
    void offer(const std::filesystem::path& file)
    {
        const auto before = state->errors().pendingOpenFailureMessages().size();
        // A refused picture answers false at once; a movie's refusal comes after its probe.
        state->mediaImporter().importMediaForEditing(Url::fileUrl(file.string()));
        executor.runUntil([&] { return state->errors().pendingOpenFailureMessages().size() > before; }, 60);
        executor.runUntil([&] { return !state->screenshotCaptureSession().screenshotPreviewTransitionID; }, 60);
    }
};

}

TEST_F(MediaImportRefusalTest, EachRefusedFileIsNamedWithWhatIsWrongWithIt)
{
    const std::string noise = jpegOfNoise();
    test::writeClip(files / "whole.mov", { .frameTimes = test::evenFrameTimes(1.0, 10), .lastFrameDuration = 0.1 });
    const std::string movie = fileBytes(files / "whole.mov");
    struct Case {
        const char* name;
        const char* file;
        std::string bytes;
        std::string shown;
    };
    const std::vector<Case> cases {
        { "a JPEG cut to a third", "cut.jpg", noise.substr(0, noise.size() / 3),
            "Couldn’t import image\n“cut.jpg” is incomplete: the file ends before its picture does." },
        { "a PNG declaring 100,000,000 rows", "tall.png", pngDeclaringAHugeHeight(),
            "Couldn’t import image\n“tall.png” is too large a picture (1 × 100,000,000 pixels): Kestrovane opens pictures of up to "
            "1,000,000 pixels on a side and 1,000,000,000 pixels in all." },
        { "a JPEG declaring 65,500 × 65,500", "huge.jpg", jpegClaiming(noise, 65500, 65500),
            "Couldn’t import image\n“huge.jpg” is too large a picture (65,500 × 65,500 pixels): Kestrovane opens pictures of up to "
            "1,000,000 pixels on a side and 1,000,000,000 pixels in all." },
        { "a text that is no movie", "notes.mov", "These are notes, not a movie.",
            "Couldn’t import video\n“notes.mov” isn’t a movie that Kestrovane can read." },
        { "a movie cut to a third", "cut.mov", movie.substr(0, movie.size() / 3), "Couldn’t import video\n“cut.mov” is a damaged movie." },
        { "a movie declaring a table no movie has", "small.mp4", [&] {
             test::writeMovieDeclaringAHugeChunkTable(files / "small.mp4");
             return fileBytes(files / "small.mp4");
         }(),
            "Couldn’t import video\n“small.mp4” is a damaged movie." },
    };
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        writeBytes(files / testCase.file, testCase.bytes);
        offer(files / testCase.file);
        EXPECT_EQ(takeQueuedErrors(), std::vector<std::string> { testCase.shown });
        EXPECT_TRUE(editorWindows.shownProjects.empty());
    }

    // Refusals in a row each show: those raised while an alert is up are listed in the next one.
    offer(files / "cut.jpg");
    auto first = state->errors().beginErrorPresentation();
    ASSERT_TRUE(first);
    EXPECT_EQ(first->message, cases[0].shown);
    std::string listed;
    for (std::size_t index = 1; index < cases.size(); ++index) {
        offer(files / cases[index].file);
        listed += (listed.empty() ? "" : "\n\n") + cases[index].shown;
    }
    state->errors().completeErrorPresentation(*first);
    EXPECT_EQ(takeQueuedErrors(), std::vector<std::string> { listed });
}

}
