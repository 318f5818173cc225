#include "app/automation/AppStateAutomation.h"

#include "app/editor/tests/EditorTestSupport.h"
#include "app/state/tests/AppStateTestSupport.h"
#include "app/storage/durable/ExportOutputPathRegistry.h"
#include "app/storage/package/ProjectDocumentLoad.h"
#include "app/storage/tests/ProjectPackageFixture.h"
#include "platform/error/ErrorDescription.h"
#include "platform/media/tests/GeneratedClip.h"
#include "platform/paths/Paths.h"

#include <QImage>
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <string>

namespace kestrovane::appStateAutomationOpenFileTests {

using namespace kestrovane;
using namespace kestrovane::test;

namespace {

const Uuid openSession = *Uuid::fromString("5E55A000-0000-4000-8000-0000000000AA");

// The media types the desktop's database gives these names.
std::optional<ContentType> contentTypeByName(const Url& url)
{
    static const std::map<std::string, ContentType> types {
        { "mp4", { "video/mp4", {} } },
        { "mov", { "video/quicktime", {} } },
        { "m4a", { "audio/mp4", {} } },
        { "png", { "image/png", {} } },
        { "txt", { "text/plain", {} } },
    };
    auto found = types.find(url.pathExtension());
    if (found == types.end())
        return std::nullopt;
    return found->second;
}

Url urlOf(const std::filesystem::path& path)
{
    return Url::fileUrl(path.native());
}

std::string bytesOf(const std::filesystem::path& path)
{
    std::ifstream file(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(file), {});
}

// The automation state over editor windows that register a real editor model for every editor they
// open, one poll after it opened, unless the test holds the models back.
struct OpenFixture {
    EditorSurroundings editors;
    AppStateFixture surroundings;
    ProjectPackageFixture package;
    std::filesystem::path folder = std::filesystem::canonical(package.folder());
    std::vector<std::string> projectFailures;
    std::shared_ptr<AppStateAutomation> state;
    RecordingEditorWindows& windows = surroundings.editorWindows;
    bool modelsAppear = true;

    OpenFixture()
    {
        auto environment = surroundings.environment();
        environment.services.contentType = contentTypeByName;
        environment.services.reportProjectFailure = [this](HandledDiagnostics::ProjectOperation operation, const std::exception_ptr&) {
            projectFailures.emplace_back(rawValue(operation));
        };
        state = AppStateAutomation::make(std::move(environment));
        surroundings.lease.start([] {}).wait();
        windows.afterLookup = [this] {
            if (modelsAppear)
                registerModels();
        };
        writeFiles();
    }

    void registerModels()
    {
        for (const auto& entry : windows.openedFiles) {
            if (!windows.registeredEditors.contains(entry.first))
                windows.registeredEditors[entry.first] = editors.open(makeProject(*editors.preferences.defaults), true, false, entry.first);
        }
    }

    void writeFiles()
    {
        package.writeAndLoadSample();
        QImage picture(8, 6, QImage::Format_ARGB32);
        picture.fill(0xFF3080C0);
        picture.save(QString::fromStdString((folder / "Picture.png").native()), "PNG");
        const auto png = bytesOf(folder / "Picture.png");
        // The signature and the header chunk: a picture by its header whose pixels are missing.
        std::ofstream(folder / "Broken.png", std::ios::binary) << png.substr(0, 33);
        std::ofstream(folder / "Empty.png", std::ios::binary);
        std::ofstream(folder / "Notes.txt") << "not a picture";
        std::ofstream(folder / "Fake.mp4") << "not a movie";
        std::filesystem::create_directory(folder / "Folder");
        std::filesystem::create_directories(folder / "Broken.kestrovane");
        std::ofstream(folder / "Broken.kestrovane" / "project.json") << "{";
        std::filesystem::copy(folder / "Demo.kestrovane", folder / "Capital.KESTROVANE", std::filesystem::copy_options::recursive);
        std::filesystem::create_symlink(folder / "Picture.png", folder / "Link.png");
        std::filesystem::create_symlink(folder / "Demo.kestrovane", folder / "Link.kestrovane");
        // A package whose project file is a link, reached through a link of its own.
        std::filesystem::copy(folder / "Demo.kestrovane", folder / "Inner.kestrovane", std::filesystem::copy_options::recursive);
        std::filesystem::remove(folder / "Inner.kestrovane" / "project.json");
        std::filesystem::create_symlink(folder / "Demo.kestrovane" / "project.json", folder / "Inner.kestrovane" / "project.json");
        std::filesystem::create_symlink(folder / "Inner.kestrovane", folder / "LinkToInner.kestrovane");
        writeYuvHalvesClip(folder / "Clip.mp4", "-pix_fmt yuv420p", 2, 1);
        writeAudioOnlyClip(folder / "Sound.mov", 0.5);
        writeAudioOnlyClip(folder / "Sound.m4a", 0.5);
        writeAudioWithCoverArtClip(folder / "Cover.mp4", 0.5);
        writeEmptyVideoClip(folder / "Still.mov");
    }

    struct Answer {
        std::optional<AutomationOpenedFile> opened;
        std::optional<std::string> error;
        int calls = 0;
        bool answered() const { return calls > 0; }
    };

    // Opens and drives the executor, the worker's posts and the manual clock until the answer came.
    Answer open(const std::string& path, const std::function<void()>& whileValidating = {})
    {
        Answer answer;
        state->automationOpenFile(path, [&answer](AutomationHandlerResult<AutomationOpenedFile> result) {
            ++answer.calls;
            try {
                answer.opened = result.take();
            } catch (const std::exception& error) {
                answer.error = errorDescription(error);
            }
        });
        if (whileValidating)
            whileValidating();
        settle([&] { return answer.answered(); });
        EXPECT_EQ(answer.calls, 1);
        return answer;
    }

    void settle(const std::function<bool()>& done)
    {
        auto& executor = surroundings.executor;
        for (int step = 0; step < 2000 && !done(); ++step) {
            if (executor.nextDeadline()) {
                surroundings.clock.advance(0.01);
                executor.runUntilIdle();
            } else {
                executor.runUntil([&] { return done() || executor.nextDeadline().has_value(); }, 30);
            }
        }
    }

    static bool isProtected(const std::filesystem::path& path)
    {
        return ExportOutputPathRegistry::shared().withState([&](auto& registry) { return registry.isProtectedInput(urlOf(path)); });
    }
    const AutomationSessionBinding& binding() const { return state->automationBinding(); }
};

}

TEST(AppStateAutomationOpenFile, PathsAreNormalisedAndReportedAsEachKindRequires)
{
    struct Case {
        const char* name;
        std::string path; // relative to the folder unless it begins with "~" or " "
        std::string reported; // relative to the folder
        // What was handed to the editor: a package under its given name, else a new project's source.
        std::string opened;
    };
    const Case cases[] = {
        { "home and white space", " ~/Picture.png\n", "Picture.png", "Picture.png" },
        { "relative to the current folder", "relative:Picture.png", "Picture.png", "Picture.png" },
        { "a link to an image, resolved", "Link.png", "Picture.png", "Picture.png" },
        { "a package in capitals", "Capital.KESTROVANE", "Capital.KESTROVANE", "Capital.KESTROVANE" },
        // Handed over under the name it was given; the editor's identity is the real package.
        { "a link to a package, as given", "Link.kestrovane", "Demo.kestrovane", "Link.kestrovane" },
        { "a movie", "./Folder/../Clip.mp4", "Clip.mp4", "Clip.mp4" },
    };
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        OpenFixture fixture;
        // The tests' private home folder stands for the user's.
        std::filesystem::path base = fixture.folder;
        if (testCase.path.starts_with(" ~/")) {
            std::filesystem::create_directories(Paths::homeDirectory());
            base = std::filesystem::canonical(Paths::homeDirectory());
            std::filesystem::copy_file(fixture.folder / "Picture.png", base / "Picture.png", std::filesystem::copy_options::overwrite_existing);
        }
        const auto previousDirectory = std::filesystem::current_path();
        std::string path = testCase.path;
        if (path.starts_with("relative:")) {
            std::filesystem::current_path(fixture.folder);
            path = path.substr(std::string("relative:").size());
        } else if (!path.starts_with(" ")) {
            path = (fixture.folder / path).native();
        }
        auto answer = fixture.open(path);
        std::filesystem::current_path(previousDirectory);

        ASSERT_TRUE(answer.opened) << answer.error.value_or("");
        EXPECT_EQ(answer.opened->path, (base / testCase.reported).native());
        std::vector<std::string> handedOver;
        for (const auto& opened : fixture.windows.openedPackages)
            handedOver.push_back(*opened.fileURL.localFilePath());
        for (const auto& shown : fixture.windows.shownProjects)
            handedOver.push_back(*(shown.mediaKind == MediaKind::screenshot && shown.sourceImageURL ? *shown.sourceImageURL : shown.sourceVideoURL).localFilePath());
        EXPECT_EQ(handedOver, std::vector<std::string> { (base / testCase.opened).native() });
        // Pinned to the editor it opened, which the status names.
        ASSERT_TRUE(fixture.binding().projectID());
        EXPECT_FALSE(fixture.binding().isProjectRegistrationPending());
        EXPECT_EQ(answer.opened->status.projectID, fixture.binding().projectID()->string());
        EXPECT_FALSE(answer.opened->status.isProjectPending);
        EXPECT_FALSE(answer.opened->status.isRecording);
        EXPECT_FALSE(answer.opened->status.isPaused);
        EXPECT_TRUE(fixture.projectFailures.empty());
        EXPECT_FALSE(OpenFixture::isProtected(base / testCase.opened));
        if (base != fixture.folder)
            std::filesystem::remove(base / "Picture.png");
    }
}

TEST(AppStateAutomationOpenFile, AnOpenPackageAnswersWithItsEditorAgain)
{
    OpenFixture fixture;
    fixture.windows.existing = RecordingEditorWindows::OpenEditor { openSession, nullptr };
    fixture.windows.openedFiles[openSession] = urlOf(fixture.folder / "Demo.kestrovane");
    fixture.windows.visibleEditorWindow = true;

    auto answer = fixture.open((fixture.folder / "Demo.kestrovane").native());

    ASSERT_TRUE(answer.opened) << answer.error.value_or("");
    EXPECT_EQ(answer.opened->status.projectID, openSession.string());
    EXPECT_TRUE(answer.opened->status.isEditorOpen);
    EXPECT_TRUE(fixture.windows.openedPackages.empty());
    EXPECT_EQ(fixture.binding().projectID(), openSession);
}

TEST(AppStateAutomationOpenFile, RefusalsNameTheirCauseAndLeaveBindingRegistryAndFilesAlone)
{
    struct Case {
        const char* name;
        std::string path; // relative to the folder
        std::string error; // "<folder>" stands for the folder
        std::function<void(OpenFixture&)> arrange = {};
        int projectFailures = 0;
    };
    const std::string noVideo = "open failed: the video has no playable video track";
    std::optional<ExportOutputPathRegistry::Lease> output;
    const Case cases[] = {
        { "recording, a missing file", "Missing.png", "recording lifecycle is busy", [](OpenFixture& fixture) { fixture.surroundings.screenRecorder->recording = true; } },
        { "a missing file", "Folder/../Missing.png", "file not found: <folder>/Missing.png" },
        { "a zero-byte picture", "Empty.png", "unsupported file type: <folder>/Empty.png" },
        { "a text file", "Notes.txt", "unsupported file type: <folder>/Notes.txt" },
        { "a folder without the package extension", "Folder", "unsupported file type: <folder>/Folder" },
        { "a sound file by its type", "Sound.m4a", "unsupported file type: <folder>/Sound.m4a" },
        { "a movie with sound only", "Sound.mov", noVideo },
        { "a sound with cover art", "Cover.mp4", noVideo },
        { "a movie without a frame", "Still.mov", noVideo },
        { "a movie that does not open", "Fake.mp4", "open failed: The media file couldn’t be opened." },
        { "a picture that does not decode", "Broken.png", "open failed: the image could not be decoded" },
        { "an unreadable package", "Broken.kestrovane", "open failed: <load error>", {}, 1 },
        // The link to the package is followed; the link inside it is not.
        { "a link to a package holding a link", "LinkToInner.kestrovane", "open failed: <load error>", {}, 1 },
        { "an output being written", "Picture.png", "open failed: the file is being written by another Kestrovane operation",
            [&output](OpenFixture& fixture) {
                output = ExportOutputPathRegistry::shared().withState(
                    [&](auto& registry) { return registry.acquire(urlOf(fixture.folder / "Picture.png")); });
                ASSERT_TRUE(output);
            } },
    };
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        OpenFixture fixture;
        if (testCase.arrange)
            testCase.arrange(fixture);
        const auto before = fixture.package.listing();
        std::string expected = testCase.error;
        if (const auto at = expected.find("<folder>"); at != std::string::npos)
            expected.replace(at, 8, fixture.folder.native());
        if (expected.ends_with("<load error>")) {
            try {
                ProjectBundleIO::loadProjectDocument(urlOf(fixture.folder / testCase.path), fixture.package.preferences());
            } catch (const std::exception& error) {
                expected = "open failed: " + errorDescription(error);
            }
        }

        auto answer = fixture.open((fixture.folder / testCase.path).native());

        EXPECT_EQ(answer.error, expected);
        EXPECT_FALSE(fixture.binding().projectID());
        EXPECT_FALSE(fixture.binding().isProjectRegistrationPending());
        EXPECT_TRUE(fixture.windows.shownProjects.empty());
        EXPECT_TRUE(fixture.windows.openedPackages.empty());
        EXPECT_EQ(static_cast<int>(fixture.projectFailures.size()), testCase.projectFailures);
        EXPECT_FALSE(OpenFixture::isProtected(fixture.folder / testCase.path));
        EXPECT_EQ(fixture.package.listing(), before);
        if (output) {
            ExportOutputPathRegistry::shared().withState([&](auto& registry) { return registry.release(*output); });
            output.reset();
        }
    }
}

TEST(AppStateAutomationOpenFile, AScreenThatTurnsBusyWhileTheMovieIsReadRefusesTheImport)
{
    OpenFixture fixture;
    auto answer = fixture.open((fixture.folder / "Clip.mp4").native(), [&] { fixture.surroundings.screenRecorder->recording = true; });

    EXPECT_EQ(answer.error, "recording lifecycle is busy");
    EXPECT_TRUE(fixture.windows.shownProjects.empty());
    EXPECT_FALSE(fixture.binding().projectID());
    EXPECT_FALSE(OpenFixture::isProtected(fixture.folder / "Clip.mp4"));
}

TEST(AppStateAutomationOpenFile, ALateModelLeavesTheSessionPendingAndAClosedEditorFailsTheIdentity)
{
    {
        SCOPED_TRACE("the model does not appear within 3000 ms");
        OpenFixture fixture;
        fixture.modelsAppear = false;
        const double startedAt = fixture.surroundings.clock.continuousNow();
        auto answer = fixture.open((fixture.folder / "Picture.png").native());

        ASSERT_TRUE(answer.opened) << answer.error.value_or("");
        EXPECT_GE(fixture.surroundings.clock.continuousNow() - startedAt, 2.999);
        EXPECT_EQ(answer.opened->path, (fixture.folder / "Picture.png").native());
        EXPECT_TRUE(answer.opened->status.isProjectPending);
        ASSERT_TRUE(fixture.binding().projectID());
        EXPECT_EQ(answer.opened->status.projectID, fixture.binding().projectID()->string());
        EXPECT_TRUE(fixture.binding().isProjectRegistrationPending());
        EXPECT_FALSE(OpenFixture::isProtected(fixture.folder / "Picture.png"));
    }
    {
        SCOPED_TRACE("the editor closes while the open waits for it");
        OpenFixture fixture;
        fixture.modelsAppear = false;
        fixture.windows.afterLookup = [&] { fixture.windows.openedFiles.clear(); };
        auto answer = fixture.open((fixture.folder / "Demo.kestrovane").native());

        EXPECT_EQ(answer.error, "open failed: the editor did not retain the opened file identity");
        ASSERT_EQ(fixture.windows.openedPackages.size(), 1u);
        EXPECT_EQ(fixture.binding().projectID(), fixture.windows.openedPackages.front().document.project.id);
        EXPECT_TRUE(fixture.binding().isProjectRegistrationPending());
        EXPECT_FALSE(OpenFixture::isProtected(fixture.folder / "Demo.kestrovane"));
    }
}

}
