#include "app/model/project/ScreenshotFilenameFactory.h"
#include "app/screenshots/output/ScreenshotPreviewOutputCoordinator.h"
#include "app/screenshots/output/tests/PreviewOutputTestSupport.h"
#include "app/screenshots/output/tests/ScriptedPreviewPasteboard.h"
#include "app/screenshots/shortcuts/ScreenshotPreviewPresentationState.h"
#include "app/screenshots/stack/ScreenshotPreviewStackStore.h"
#include "app/storage/durable/ExportError.h"
#include "app/storage/durable/SharedRecoveryProcessLease.h"
#include "app/storage/tests/RecoveryStorageFixture.h"
#include "platform/defaults/UserDefaults.h"
#include "platform/error/ErrorDescription.h"
#include "platform/exec/Clock.h"
#include "platform/exec/MainExecutor.h"
#include "platform/exec/NotificationCenter.h"
#include "platform/exec/WorkerPool.h"
#include "platform/log/Log.h"
#include "platform/media/readers/OutputVideoProbe.h"
#include "platform/media/tests/GeneratedClip.h"
#include "platform/paths/Paths.h"
#include "tests/support/FaultInjectingFileSystem.h"
#include "tests/support/Patience.h"
#include "tests/support/ScopedUmask.h"
#include "tests/support/TemporaryDirectory.h"

#include <QImageReader>
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <fstream>
#include <future>
#include <limits>
#include <sstream>

#include <sys/stat.h>

namespace kestrovane::screenshotPreviewOutputCoordinatorSaveTests {

namespace {

using Coordinator = ScreenshotPreviewOutputCoordinator;
using Entry = ScreenshotPreviewStackStore::Entry;

constexpr double patienceSeconds = std::chrono::duration<double>(test::patience).count();

mode_t modeOf(const std::filesystem::path& file)
{
    struct stat status {};
    ::stat(file.c_str(), &status);
    return status.st_mode & 07777;
}

// A green picture with a transparent band of `border` pixels all round.
QImage bordered(int width, int height, int border)
{
    QImage image(width, height, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    for (int y = border; y < height - border; ++y)
        for (int x = border; x < width - border; ++x)
            image.setPixelColor(x, y, QColor(30, 160, 60));
    return image;
}

// The preview's save under the test program's own home and recovery storage, with the lease taken as
// the application takes it, the coordinator on a manual clock.
struct SaveTest : ::testing::Test {
    SharedRecoveryProcessLease& lease = test::isolatedRecoveryLease();
    test::TemporaryDirectory folder { test::privateFixtureBase() };
    test::ScopedUmask umask { 022 };
    std::filesystem::path shots = folder / "Shots";
    std::filesystem::path recordings = folder / "TemporaryRecordings";
    UserDefaults preferences { folder / "preferences.json" };
    ManualClock clock;
    MainExecutor executor { clock };
    NotificationCenter notifications { executor };
    WorkerPool workers { 2, "preview-save" };
    ScreenshotPreviewStackStore store;
    ScreenshotPreviewPresentationState presentation;
    test::ScriptedPreviewPasteboard pasteboard;
    std::vector<std::string> messages;
    std::vector<std::string> reports;
    std::vector<std::vector<std::filesystem::path>> revealed;
    std::vector<std::string> notices;
    std::vector<Url> editorMovies;
    // What the recovery review was given: the kept files of each output-recovery failure.
    std::vector<std::vector<std::string>> reviewed;
    // In place of the real file system and movie saver when set before make().
    FileSystem* fileSystem = nullptr;
    std::function<void(const Project&, const Url&, Coordinator::MovieSaved)> scriptedMovieSaver;
    std::shared_ptr<Coordinator> coordinator = make();

    SaveTest()
    {
        for (const auto& made : { folder / "tmp", recordings })
            std::filesystem::create_directories(made);
        // The recordings folder is private, as the application makes it.
        std::filesystem::permissions(recordings, std::filesystem::perms::owner_all);
        preferences.set("screenshotSaveDirectory", Url::fileUrl(shots.string() + "/").string());
    }
    std::shared_ptr<Coordinator> make() { return make(&lease); }
    std::shared_ptr<Coordinator> make(SharedRecoveryProcessLease* lease)
    {
        return Coordinator::make({
            .stackStore = store,
            .presentationState = &presentation,
            .presentError = [this](const std::string& message) { messages.push_back(message); },
            .revealSavedURLs = [this](const std::vector<std::filesystem::path>& files) { revealed.push_back(files); },
            .sharedRecoveryProcessLease = lease,
            .preferences = preferences,
            .pasteboard = pasteboard,
            .mainExecutor = executor,
            .workers = workers,
            .notifications = notifications,
            .temporaryDirectory = folder / "tmp",
            .recoveryReview = { .includeFailure =
                                    [this](const std::exception& failure) {
                                        const auto* export_ = dynamic_cast<const ExportError*>(&failure);
                                        if (!export_ || export_->kind() != ExportError::Kind::outputRecoveryRequired)
                                            return false;
                                        reviewed.push_back(export_->paths());
                                        return true;
                                    },
                .includeCurrentExportRecovery = {} },
            .reportFailure =
                [this](HandledDiagnostics::ScreenshotOperation operation, const std::exception_ptr& error) {
                    reports.push_back(std::string(rawValue(operation)) + " " + test::errorCode(error));
                },
            .presentNotice = [this](const std::string& title, const std::string& message) { notices.push_back(title + ": " + message); },
            .isSourceVideoURLInUse = [this](const Url& movie) { return std::ranges::find(editorMovies, movie) != editorMovies.end(); },
            .temporaryRecordingsFolder = recordings,
            .fileSystem = fileSystem,
            .saveRecordingMovie = scriptedMovieSaver,
        });
    }
    Entry screenshot(std::string name, QImage picture, std::optional<std::filesystem::path> history = std::nullopt, double scale = 2)
    {
        Project project(Url::fileUrl((folder / "take.mov").string()), 1, preferences);
        project.mediaKind = MediaKind::screenshot;
        project.name = std::move(name);
        project.recordingPixelScale = scale;
        if (history)
            project.sourceImageURL = Url::fileUrl(history->string());
        const auto image = std::make_shared<const QImage>(std::move(picture));
        return store.push(image, image, project, Entry::NoMedia {});
    }
    // A recording card of a short generated movie written at `movie`.
    Entry recording(const std::string& name, const std::filesystem::path& movie)
    {
        test::writeClip(movie, { .frameTimes = { 0, 1.0 / 30, 2.0 / 30, 3.0 / 30 }, .paint = [](std::size_t, RgbaPicture&) {} });
        Project project(Url::fileUrl(movie.string()), 4.0 / 30, preferences);
        project.mediaKind = MediaKind::video;
        project.name = name;
        return store.push(std::make_shared<const QImage>(bordered(16, 9, 0)), nullptr, project, Entry::Video { 4.0 / 30, 2000 });
    }
    // Saves and waits for the save to end; answers whether the card was consumed.
    bool save(const Entry& entry)
    {
        bool consumed = false;
        coordinator->saveEntry(entry, [&] { consumed = true; });
        executor.runUntil([&] { return !presentation.saveInFlight.get(); }, patienceSeconds);
        executor.runUntilIdle();
        EXPECT_FALSE(presentation.saveInFlight.get());
        return consumed;
    }
};

TEST_F(SaveTest, AnIntactHistoryFileIsCopiedByteForByteAsANewFileAndASecondSaveTakesTheNextName)
{
    const auto history = folder / "History" / "shot.png";
    std::filesystem::create_directories(history.parent_path());
    ASSERT_TRUE(bordered(30, 20, 0).save(QString::fromStdString(history.string())));
    std::filesystem::permissions(history, std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);
    const std::string original = test::fileContents(history);
    // The card's own picture differs: the copy must come from the file.
    const auto entry = screenshot("Release notes", bordered(300, 200, 20), history);

    EXPECT_TRUE(save(entry));
    EXPECT_TRUE(save(entry));
    EXPECT_EQ(test::visibleFiles(shots), (std::vector<std::string> { "Release notes 2.png", "Release notes.png" }));
    for (const auto* name : { "Release notes.png", "Release notes 2.png" }) {
        SCOPED_TRACE(name);
        EXPECT_EQ(test::fileContents(shots / name), original);
        EXPECT_EQ(modeOf(shots / name), 0644u) << "a new file with the usual mode, not the History file's";
    }
    EXPECT_EQ(test::fileContents(history), original);
    EXPECT_EQ(modeOf(history), 0600u);
    EXPECT_EQ(revealed, (std::vector<std::vector<std::filesystem::path>> { { shots / "Release notes.png" }, { shots / "Release notes 2.png" } }));
    EXPECT_TRUE(messages.empty());
    EXPECT_TRUE(reports.empty());
}

TEST_F(SaveTest, WithoutAReadableHistoryFileThePictureIsTrimmedAndWrittenAtItsScalesResolution)
{
    const auto empty = folder / "empty.png";
    std::ofstream(empty).close();
    struct Case {
        const char* name;
        std::optional<std::filesystem::path> history;
        double scale;
        double dpi;
    };
    const std::vector<Case> cases {
        { "no History file, scale 2", std::nullopt, 2, 144 },
        { "a missing History file, scale 1", folder / "gone.png", 1, 72 },
        { "an empty History file, scale 0.5", empty, 0.5, 72 },
        { "a scale that is not a number", std::nullopt, std::numeric_limits<double>::quiet_NaN(), 72 },
    };
    int index = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string name = "Encoded " + std::to_string(++index);
        ASSERT_TRUE(save(screenshot(name, bordered(60, 40, 5), c.history, c.scale)));
        QImageReader reader(QString::fromStdString((shots / (name + ".png")).string()));
        const QImage written = reader.read();
        ASSERT_FALSE(written.isNull());
        EXPECT_EQ(written.size(), QSize(50, 30)) << "the transparent band is gone";
        EXPECT_EQ(written.pixelColor(0, 0), QColor(30, 160, 60));
        EXPECT_NEAR(written.dotsPerMeterX(), std::lround(c.dpi / 0.0254), 1);
        EXPECT_EQ(modeOf(shots / (name + ".png")), 0644u);
    }
}

TEST_F(SaveTest, AnUnnamedScreenshotTakesTheStandardNameAndOnlyAChosenFolderIsMadeWhenMissing)
{
    const auto entry = screenshot("   ", bordered(20, 20, 0));
    shots = folder / "deep" / "er" / "Shots";
    preferences.set("screenshotSaveDirectory", Url::fileUrl(shots.string() + "/").string());
    ASSERT_TRUE(save(entry));
    const std::string standard = ScreenshotFilenameFactory::standardDefaultBase(entry.project.createdAt) + ".png";
    EXPECT_EQ(test::visibleFiles(shots), std::vector<std::string> { standard });
    EXPECT_TRUE(notices.empty());

    // By default the user's Pictures folder, as user-dirs.dirs names it.
    preferences.remove("screenshotSaveDirectory");
    const auto home = folder / "home";
    const auto pictures = home / "Bilder";
    std::filesystem::create_directories(home);
    std::filesystem::create_directories(folder / "config");
    std::ofstream(folder / "config" / "user-dirs.dirs") << "XDG_DESKTOP_DIR=\"$HOME/Schreibtisch\"\nXDG_PICTURES_DIR=\"$HOME/Bilder\"\n";
    Paths::ScopedOverrides paths({ .home = home, .configHome = folder / "config" });

    // Missing, it is never made behind the person's back: the home folder takes its place, and the
    // save says so.
    ASSERT_TRUE(save(entry));
    EXPECT_FALSE(std::filesystem::exists(pictures));
    EXPECT_FALSE(std::filesystem::exists(home / "Schreibtisch"));
    EXPECT_EQ(test::visibleFiles(home), std::vector<std::string> { standard });
    EXPECT_EQ(notices, std::vector<std::string> { "File saved: “" + standard + "” was saved in your home folder “" + home.string()
                                                   + "”, because your Pictures folder “" + pictures.string() + "” doesn’t exist." });
    ASSERT_EQ(revealed.size(), 2u);
    EXPECT_EQ(revealed.back(), std::vector { home / standard });

    notices.clear();
    std::filesystem::create_directory(pictures);
    ASSERT_TRUE(save(entry));
    EXPECT_EQ(test::visibleFiles(pictures), std::vector<std::string> { standard });
    EXPECT_TRUE(notices.empty()) << "the folder the person expects needs no word";
}

TEST_F(SaveTest, FailuresAreShownAndLeaveTheCard)
{
    // A picture with nothing in it.
    const auto clear = screenshot("Clear", QImage());
    EXPECT_FALSE(save(clear));
    EXPECT_EQ(messages, std::vector<std::string> { "The image couldn’t be saved" });
    EXPECT_EQ(reports, std::vector<std::string> { "preview_image_save screenshotPreviewSave.emptyImage" });
    EXPECT_TRUE(test::visibleFiles(shots).empty());

    // The card's picture is gone and cannot be read back.
    messages.clear();
    reports.clear();
    Entry lost = screenshot("Lost", bordered(10, 10, 0));
    store.remove(lost.id);
    EXPECT_FALSE(save(lost));
    EXPECT_EQ(messages, std::vector<std::string> { "The image couldn’t be saved" });
    EXPECT_EQ(reports, std::vector<std::string> { "preview_image_save missingPreviewImage" });

    // A folder that cannot be made: the file system's own words.
    messages.clear();
    reports.clear();
    std::ofstream(folder / "blocker").close();
    preferences.set("screenshotSaveDirectory", Url::fileUrl((folder / "blocker" / "Shots").string()).string());
    EXPECT_FALSE(save(screenshot("Blocked", bordered(10, 10, 0))));
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_NE(messages.front(), "The image couldn’t be saved");
    ASSERT_EQ(reports.size(), 1u);
    EXPECT_TRUE(reports.front().starts_with("preview_image_save "));
}

TEST_F(SaveTest, ALeaseThatIsNotReadyStartsNothingAndASecondRequestDuringASaveIsDropped)
{
    // A lease whose storage is never started refuses every new operation.
    SharedRecoveryProcessLease unstarted(folder.path(), "lease.lock");
    const std::string refusal = test::refusalOf(unstarted);
    ASSERT_FALSE(refusal.empty());
    coordinator = make(&unstarted);
    EXPECT_FALSE(save(screenshot("Refused", bordered(10, 10, 0))));
    EXPECT_EQ(messages, std::vector<std::string> { refusal });
    EXPECT_TRUE(reports.empty());

    coordinator = make();
    messages.clear();
    const auto entry = screenshot("Once", bordered(10, 10, 0));
    int consumed = 0;
    coordinator->saveEntry(entry, [&] { ++consumed; });
    coordinator->saveEntry(entry, [&] { ++consumed; });
    executor.runUntil([&] { return consumed > 0; }, patienceSeconds);
    executor.runUntilIdle();
    EXPECT_EQ(consumed, 1);
    EXPECT_EQ(test::visibleFiles(shots), std::vector<std::string> { "Once.png" });

    // An edit preparation holds the flag too.
    presentation.saveInFlight.set(true);
    coordinator->saveEntry(entry, [&] { ++consumed; });
    executor.runUntilIdle();
    EXPECT_EQ(consumed, 1);
    presentation.saveInFlight.set(false);
}

TEST(ScreenshotPreviewRecordingName, ComesFromTheProjectThenTheMovieThenThePreference)
{
    test::TemporaryDirectory folder;
    UserDefaults preferences(folder / "preferences.json");
    struct Case {
        const char* name;
        std::string projectName;
        std::string movie;
        std::optional<std::string> preference;
        std::string expectedBase;
    };
    const std::vector<Case> cases {
        { "the project's name", "  Demo take  ", "/r/Recording_1.mov", std::nullopt, "Demo take" },
        { "a name with separators", "a/b:c", "/r/x.mov", std::nullopt, "a-b-c" },
        { "an empty name takes the movie's", " ", "/r/Recording_2024.mov", std::nullopt, "Recording_2024" },
        { "no name and no movie name take the preference", "", "/r/ .mov", "Walkthrough", "Walkthrough" },
        { "nor a preference", "", "/r/ .mov", std::nullopt, "Kestrovane" },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.preference)
            preferences.set("filenameName.recording", *c.preference);
        else
            preferences.remove("filenameName.recording");
        Project project(Url::fileUrl(c.movie), 1, preferences);
        project.name = c.projectName;
        const std::string base = Coordinator::resolvedRecordingPreviewName(project, preferences);
        if (c.movie == "/r/ .mov")
            EXPECT_EQ(base, c.expectedBase + ScreenshotFilenameFactory::automaticDateTimeSuffix(project.createdAt));
        else
            EXPECT_EQ(base, c.expectedBase);
    }
}

TEST_F(SaveTest, ARecordingIsSavedAsAMovieAndItsTemporarySourceGoesOnlyOnceNothingUsesIt)
{
    // Kept while its card still shows it.
    const auto kept = recording("Kept", recordings / "Recording_kept.mov");
    ASSERT_TRUE(save(kept));
    EXPECT_TRUE(std::filesystem::exists(shots / "Kept.mov"));
    EXPECT_TRUE(std::filesystem::exists(recordings / "Recording_kept.mov"));
    EXPECT_EQ(revealed.back(), std::vector<std::filesystem::path> { shots / "Kept.mov" });

    // Kept while an editor shows it.
    const auto shown = recording("Shown", recordings / "Recording_shown.mov");
    editorMovies.push_back(Url::fileUrl((recordings / "Recording_shown.mov").string()));
    bool consumed = false;
    coordinator->saveEntry(shown, [&] {
        consumed = true;
        store.remove(shown.id);
    });
    executor.runUntil([&] { return consumed; }, patienceSeconds);
    EXPECT_TRUE(std::filesystem::exists(recordings / "Recording_shown.mov"));

    // Gone once its card is consumed and nothing else uses it; a movie outside the folder stays.
    const auto gone = recording("Gone", recordings / "Recording_gone.mov");
    consumed = false;
    coordinator->saveEntry(gone, [&] {
        consumed = true;
        store.remove(gone.id);
    });
    executor.runUntil([&] { return consumed; }, patienceSeconds);
    executor.runUntilIdle();
    EXPECT_FALSE(std::filesystem::exists(recordings / "Recording_gone.mov"));
    const auto outside = recording("Outside", folder / "Outside.mov");
    consumed = false;
    coordinator->saveEntry(outside, [&] {
        consumed = true;
        store.remove(outside.id);
    });
    executor.runUntil([&] { return consumed; }, patienceSeconds);
    EXPECT_TRUE(std::filesystem::exists(folder / "Outside.mov"));
    EXPECT_EQ(test::visibleFiles(shots), (std::vector<std::string> { "Gone.mov", "Kept.mov", "Outside.mov", "Shown.mov" }));
    EXPECT_TRUE(messages.empty());
    EXPECT_TRUE(notices.empty());

    // A source movie that is gone.
    const auto missing = recording("Missing", recordings / "Recording_missing.mov");
    std::filesystem::remove(recordings / "Recording_missing.mov");
    EXPECT_FALSE(save(missing));
    EXPECT_EQ(messages, std::vector<std::string> { "The capture couldn’t be saved" });
    EXPECT_EQ(reports, std::vector<std::string> { "preview_video_save capturePreviewSave.saveFailed" });
}

TEST_F(SaveTest, ARecordingNeverReplacesAMovieOfItsNameAndTheMovieWrittenIsTheOneShown)
{
    std::filesystem::create_directories(shots);
    std::ofstream(shots / "Demo.mov") << "someone else's movie";
    ASSERT_TRUE(save(recording("Demo", recordings / "Recording_demo.mov")));
    EXPECT_EQ(test::fileContents(shots / "Demo.mov"), "someone else's movie");
    EXPECT_EQ(test::visibleFiles(shots), (std::vector<std::string> { "Demo 2.mov", "Demo.mov" }));
    EXPECT_TRUE(probeFirstVideoTrackFormat(shots / "Demo 2.mov")) << "a movie with its picture";
    EXPECT_EQ(revealed, (std::vector<std::vector<std::filesystem::path>> { { shots / "Demo 2.mov" } }));

    // A card without a name takes its movie's.
    ASSERT_TRUE(save(recording(" ", recordings / "Recording_unnamed.mov")));
    EXPECT_EQ(revealed.back(), std::vector<std::filesystem::path> { shots / "Recording_unnamed.mov" });
    EXPECT_TRUE(messages.empty());
}

TEST_F(SaveTest, TheMovieSaversFailuresAreShownAsTheirKindAsksAndLeaveTheCardAndItsMovie)
{
    const auto leaseError = std::make_shared<SharedRecoveryProcessLease::LeaseError>(SharedRecoveryProcessLease::LeaseError::Kind::unavailable);
    const auto recoveryError
        = std::make_shared<ExportError>(ExportError::outputRecoveryRequired({ "/kept/Demo.mov", "/kept/journal.json" }, std::nullopt));
    struct Case {
        const char* name;
        std::shared_ptr<const Error> error;
        std::string message;
        std::string report;
        std::vector<std::vector<std::string>> reviewed;
        std::vector<std::string> logged;
    };
    const std::vector<Case> cases {
        { "a lease error passes on", leaseError, leaseError->message(), "preview_video_save " + leaseError->code(), {}, {} },
        { "an output recovery keeps its files for the review", recoveryError, recoveryError->message(),
            "preview_video_save export.outputRecoveryRequired", { { "/kept/Demo.mov", "/kept/journal.json" } }, {} },
        { "any other error is logged and said plainly", std::make_shared<Error>("test.diskOnFire", "The disk is on fire"),
            "The capture couldn’t be saved", "preview_video_save capturePreviewSave.saveFailed", {},
            { "error Preview save failed for <private>: <private>" } },
    };
    int index = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        messages.clear();
        reports.clear();
        reviewed.clear();
        std::vector<std::string> logged;
        const ScopedLogCapture capture([&](const LogRecord& record) {
            if (record.category == "CapturePreviewSave")
                logged.push_back(std::string(logLevelName(record.level)) + " " + record.renderedText());
        });
        scriptedMovieSaver = [&](const Project&, const Url&, Coordinator::MovieSaved saved) {
            executor.post([saved, error = c.error] { saved(std::nullopt, error); });
        };
        coordinator = make();
        const auto movie = recordings / ("Recording_" + std::to_string(++index) + ".mov");
        const auto entry = recording("Failing", movie);
        const std::string original = test::fileContents(movie);

        EXPECT_FALSE(save(entry));
        EXPECT_EQ(messages, std::vector<std::string> { c.message });
        EXPECT_EQ(reports, std::vector<std::string> { c.report });
        EXPECT_EQ(reviewed, c.reviewed);
        EXPECT_EQ(logged, c.logged);
        EXPECT_EQ(test::fileContents(movie), original);
        EXPECT_EQ(store.entries().back().id, entry.id);
        EXPECT_TRUE(test::visibleFiles(shots).empty());
        EXPECT_TRUE(revealed.empty());
        EXPECT_TRUE(notices.empty());
    }
}

TEST_F(SaveTest, AMovieWithARecoveryWarningShowsTheAlertThenConsumesTheCardThenRemovesItsTemporarySource)
{
    const auto warning = ExportRecoveryWarning::make({ "/kept/render.mp4" }, "/kept/journal.json");
    scriptedMovieSaver = [&](const Project&, const Url& to, Coordinator::MovieSaved saved) {
        std::ofstream(to.path()) << "movie";
        executor.post([saved, to, warning] { saved(ExportedFile { to.path(), warning }, nullptr); });
    };
    coordinator = make();
    const auto movie = recordings / "Recording_warned.mov";
    const auto entry = recording("Warned", movie);
    std::vector<std::string> events;
    bool consumed = false;
    coordinator->saveEntry(entry, [&] {
        consumed = true;
        events.push_back(std::to_string(notices.size()) + " alert(s) shown, source " + (std::filesystem::exists(movie) ? "kept" : "gone"));
        store.remove(entry.id);
    });
    executor.runUntil([&] { return consumed; }, patienceSeconds);
    executor.runUntilIdle();
    EXPECT_EQ(notices, std::vector<std::string> { "File saved: " + warning.message });
    EXPECT_EQ(events, std::vector<std::string> { "1 alert(s) shown, source kept" });
    EXPECT_FALSE(std::filesystem::exists(movie)) << "removed after the card was consumed";
    EXPECT_EQ(revealed, (std::vector<std::vector<std::filesystem::path>> { { shots / "Warned.mov" } }));
    EXPECT_TRUE(messages.empty());
}

TEST_F(SaveTest, ALeaseThatFailsBeforeTheWriteIsReportedWithTheCardsKindAndWritesNothing)
{
    struct Case {
        const char* name;
        bool recording;
        const char* token;
    };
    const std::vector<Case> cases {
        { "a screenshot", false, "preview_image_save" },
        { "a recording", true, "preview_video_save" },
    };
    int index = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        messages.clear();
        reports.clear();
        ++index;
        // A storage of its own where a lease may live: inside the temporary folder.
        const test::TemporaryDirectory storage(Paths::temporaryDirectory());
        const auto root = storage / "Storage";
        SharedRecoveryProcessLease own(root, "lease.lock");
        own.start([] {}).wait();
        ASSERT_EQ(test::refusalOf(own), "");
        coordinator = make(&own);
        const auto entry = c.recording ? recording("Late", recordings / ("Recording_late" + std::to_string(index) + ".mov"))
                                       : screenshot("Late", bordered(10, 10, 0));

        // Both pool threads wait until the lease has failed, so the write starts only after it.
        std::promise<void> failed;
        std::shared_future<void> released = failed.get_future().share();
        for (int thread = 0; thread < 2; ++thread)
            workers.submit([released] { released.wait(); });
        bool consumed = false;
        coordinator->saveEntry(entry, [&] { consumed = true; });
        std::filesystem::permissions(root / "lease.lock", std::filesystem::perms::group_read, std::filesystem::perm_options::add);
        failed.set_value();
        executor.runUntil([&] { return !presentation.saveInFlight.get(); }, patienceSeconds);
        executor.runUntilIdle();

        const std::string refusal = test::refusalOf(own);
        ASSERT_NE(refusal, "");
        EXPECT_FALSE(consumed);
        EXPECT_EQ(messages, std::vector<std::string> { refusal });
        ASSERT_EQ(reports.size(), 1u);
        EXPECT_TRUE(reports.front().starts_with(std::string(c.token) + " ")) << reports.front();
        EXPECT_EQ(store.entries().back().id, entry.id);
        EXPECT_TRUE(test::visibleFiles(shots).empty());
        coordinator = make();
    }
}

TEST_F(SaveTest, ACommitThatFailsRemovesTheTemporaryFileAndSaysTheImageCouldNotBeWritten)
{
    const auto history = folder / "History" / "shot.png";
    std::filesystem::create_directories(history.parent_path());
    ASSERT_TRUE(bordered(30, 20, 0).save(QString::fromStdString(history.string())));
    const std::string original = test::fileContents(history);
    test::FaultInjectingFileSystem faults;
    fileSystem = &faults;
    coordinator = make();
    struct Case {
        const char* name;
        std::optional<std::filesystem::path> history;
    };
    const std::vector<Case> cases {
        { "the History file's copy", history },
        { "the encoded picture", std::nullopt },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        messages.clear();
        reports.clear();
        const int renames = faults.calls(FileCall::renameNoReplace);
        faults.fail(FileCall::renameNoReplace, EIO);
        const auto entry = screenshot("Unlucky", bordered(30, 20, 2), c.history);
        EXPECT_FALSE(save(entry));
        EXPECT_EQ(faults.calls(FileCall::renameNoReplace), renames + 1) << "the commit was tried";
        EXPECT_EQ(messages, std::vector<std::string> { "The image couldn’t be written" });
        EXPECT_EQ(reports, std::vector<std::string> { "preview_image_save screenshotPreviewSave.writeFailed" });
        std::vector<std::filesystem::path> files;
        for (const auto& found : std::filesystem::recursive_directory_iterator(shots))
            if (!found.is_directory())
                files.push_back(found.path());
        EXPECT_TRUE(files.empty()) << files.front();
        EXPECT_EQ(store.entries().back().id, entry.id);
    }
    EXPECT_EQ(test::fileContents(history), original);
}

TEST_F(SaveTest, WithoutAStoredFolderTheUsersPicturesFolderIsUsedAndAHostileNameStaysInIt)
{
    preferences.remove("screenshotSaveDirectory");
    const auto config = Paths::configDirectory().parent_path();
    std::filesystem::create_directories(config);
    std::ofstream(config / "user-dirs.dirs") << "XDG_PICTURES_DIR=\"$HOME/Bilder\"\n";
    const auto pictures = Paths::homeDirectory() / "Bilder";
    std::filesystem::remove_all(pictures);
    std::filesystem::create_directories(pictures);
    const bool saved = save(screenshot("a/../../b", bordered(10, 10, 0)));
    std::filesystem::remove(config / "user-dirs.dirs");
    ASSERT_TRUE(saved);
    EXPECT_EQ(test::visibleFiles(pictures), std::vector<std::string> { "a-..-..-b.png" });
    EXPECT_EQ(revealed, (std::vector<std::vector<std::filesystem::path>> { { pictures / "a-..-..-b.png" } }));
    std::filesystem::remove_all(pictures);
}

TEST_F(SaveTest, AStoredFolderThatIsAFileGivesTheFileSystemsWordsAndStaysAsItWas)
{
    std::ofstream(folder / "Shots.txt") << "notes";
    preferences.set("screenshotSaveDirectory", Url::fileUrl((folder / "Shots.txt").string()).string());
    const auto entry = screenshot("Shot", bordered(10, 10, 0));
    EXPECT_FALSE(save(entry));
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_NE(messages.front().find(std::strerror(ENOTDIR)), std::string::npos) << messages.front();
    EXPECT_EQ(test::fileContents(folder / "Shots.txt"), "notes");
    EXPECT_EQ(store.entries().back().id, entry.id);
}

TEST_F(SaveTest, AFullyTransparentPictureHasNoBorderToTrimAndIsWrittenWhole)
{
    // The History file is gone, so the picture itself is encoded; only a picture without size is
    // refused (the failures above).
    const auto entry = screenshot("Invisible", bordered(12, 8, 6), folder / "gone.png");
    ASSERT_TRUE(save(entry));
    const QImage written(QString::fromStdString((shots / "Invisible.png").string()));
    EXPECT_EQ(written.size(), QSize(12, 8));
    EXPECT_EQ(written.pixelColor(5, 4).alpha(), 0);
    EXPECT_TRUE(messages.empty());
}

}

}
