#include "app/storage/package/ProjectBundleIO.h"

#include "app/model/project/ProjectDocument.h"
#include "app/storage/tests/CallHookFileSystem.h"
#include "app/storage/tests/ProjectBundleTestSupport.h"
#include "app/storage/tests/ProjectPackageFixture.h"
#include "platform/log/Log.h"

#include <memory>
#include <set>
#include <sys/stat.h>
#include <unistd.h>

namespace projectBundleLoadTests {

using namespace kestrovane;
using namespace kestrovane::test;
using Kind = ProjectBundleError::Kind;
namespace IO = ProjectBundleDescriptorIO;

namespace {

std::optional<Kind> loadFailure(const ProjectPackageFixture& package, FileSystem& fileSystem = FileSystem::real())
{
    return bundleErrorKind([&] { ProjectBundleIO::load(package.bundleURL(), package.preferences(), fileSystem); });
}

// The moments of a package read at which a test changes the package, told by the calls the read
// makes through its file system. Each action runs before the call that tells its moment is made.
struct ReadMoments {
    CallHookFileSystem& fileSystem;

    // "project.json" read whole, before its name is checked again: the first look at its name after
    // its first read.
    void afterTheProjectFileIsRead(std::function<void()> action)
    {
        fileSystem.once(FileCall::open, IO::projectFileName, [&fileSystem = fileSystem, action = std::move(action)] {
            fileSystem.once(FileCall::read, "", [&fileSystem, action] { fileSystem.once(FileCall::status, IO::projectFileName, action); });
        });
    }

    // Every referenced managed file opened and captured, before they are all proved once more: the
    // read opens a managed folder for the second time.
    void afterTheManagedAssetsAreOpened(std::function<void()> action)
    {
        auto opened = std::make_shared<std::set<std::string, std::less<>>>();
        fileSystem.onceWhere(FileCall::open, [opened](std::string_view name) {
            if (name != IO::mediaDirectoryName && name != IO::backgroundsDirectoryName)
                return false;
            return !opened->emplace(name).second;
        }, std::move(action));
    }
};

}

TEST(ProjectBundleLoad, EveryMediaFieldPointsIntoThePackageWhateverItsStoredForm)
{
    ProjectPackageFixture package;
    package.write("media/clip one.mov", "video");
    package.write("backgrounds/sky.png", "png");
    package.write("backgrounds/sea.png", "png2");
    package.writeDocument(ProjectPackageFixture::project("file:///elsewhere/Old.kestrovane/media/clip%20one.mov",
        { "backgrounds/sky.png", "file://localhost/x/backgrounds/sea.png" }));

    auto document = ProjectBundleIO::load(*Url::fromString("file://" + package.bundle().native() + "/./"), package.preferences());
    const auto& project = document.project;
    auto base = package.bundle().native();
    EXPECT_EQ(project.sourceVideoURL.path(), base + "/media/clip one.mov");
    EXPECT_TRUE(project.sourceVideoURL.isFileUrl());
    ASSERT_EQ(project.look.canvasCustomBackgroundURLs.size(), 2u);
    EXPECT_EQ(project.look.canvasCustomBackgroundURLs[0].path(), base + "/backgrounds/sky.png");
    EXPECT_EQ(project.look.canvasCustomBackgroundURLs[1].path(), base + "/backgrounds/sea.png");
    EXPECT_EQ(project.look.canvasCustomBackgroundURL->path(), base + "/backgrounds/sky.png");

    ASSERT_TRUE(project.bundleSourceProvenance);
    const auto& provenance = *project.bundleSourceProvenance;
    EXPECT_EQ(provenance.bundleURL.path(), base);
    EXPECT_EQ(provenance.assetsByCanonicalPath.size(), 3u);
    EXPECT_EQ(provenance.directorySnapshots.size(), 2u);
    auto clip = provenance.asset(project.sourceVideoURL);
    ASSERT_TRUE(clip);
    EXPECT_EQ(clip->snapshot.size, 5);
    EXPECT_EQ(clip->dataGeneration, std::nullopt);
    EXPECT_FALSE(document.openedVersion);
}

TEST(ProjectBundleLoad, AbsentManagedDirectoriesWithoutReferencesAreSkipped)
{
    ProjectPackageFixture package;
    std::filesystem::remove(package.bundle() / "backgrounds");
    package.write("media/clip.mov", "video");
    package.write("media/unreferenced.mov", "other");
    package.write("notes.txt", "carried, not read");
    std::filesystem::create_directory(package.bundle() / "Extra Folder");
    std::filesystem::create_symlink("/etc/passwd", package.bundle() / "stray-link");
    package.writeDocument(ProjectPackageFixture::project("media/clip.mov"));

    auto document = ProjectBundleIO::load(package.bundleURL(), package.preferences());
    const auto& provenance = *document.project.bundleSourceProvenance;
    EXPECT_EQ(provenance.directorySnapshots.count("backgrounds"), 0u);
    EXPECT_EQ(provenance.directorySnapshots.count("media"), 1u);
    EXPECT_EQ(provenance.assetsByCanonicalPath.size(), 1u);
}

TEST(ProjectBundleLoad, MissingAndUndownloadedMediaAreNamed)
{
    struct Case {
        const char* name;
        std::function<void(const ProjectPackageFixture&)> prepare;
        Kind kind;
        std::string payload;
    };
    const std::vector<Case> cases {
        { "missing file", [](const auto&) {}, Kind::missingMedia, "clip.mov" },
        { "placeholder beside the missing file", [](const auto& p) { p.write("media/.clip.mov.icloud", ""); },
            Kind::iCloudOffloaded, "clip.mov" },
        { "absent media directory names the first reference", [](const auto& p) { std::filesystem::remove_all(p.bundle() / "media"); },
            Kind::missingMedia, "clip.mov" },
        { "project file placeholder names the package", [](const auto& p) {
             std::filesystem::remove(p.bundle() / "project.json");
             p.write(".project.json.icloud", "");
         },
            Kind::iCloudOffloaded, "Demo.kestrovane" },
    };
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        ProjectPackageFixture package;
        package.write("backgrounds/sky.png", "png");
        package.writeDocument(ProjectPackageFixture::project("media/clip.mov", { "backgrounds/sky.png" }));
        testCase.prepare(package);
        try {
            ProjectBundleIO::load(package.bundleURL(), package.preferences());
            ADD_FAILURE() << "the load succeeded";
        } catch (const ProjectBundleError& error) {
            EXPECT_EQ(error.kind(), testCase.kind);
            EXPECT_EQ(error.name(), testCase.payload);
        }
    }
}

TEST(ProjectBundleLoad, DamagedDocumentsAndReferencesAreInvalidPackages)
{
    struct Case {
        const char* name;
        std::string document;
        Kind kind;
    };
    auto wrongDirectory = ProjectPackageFixture::documentText(ProjectPackageFixture::project("media/clip.mov", { "media/clip.mov" }));
    auto outsideMedia = ProjectPackageFixture::documentText(ProjectPackageFixture::project("file:///home/ann/clip.mov"));
    auto rootlessMedia = ProjectPackageFixture::documentText(ProjectPackageFixture::project("file:media/clip.mov"));
    auto newer = nlohmann::json::parse(ProjectPackageFixture::documentText(ProjectPackageFixture::project("media/clip.mov")));
    newer["minReaderVersion"] = 7;
    auto noProject = newer;
    noProject.erase("project");
    noProject["minReaderVersion"] = 2;
    const std::vector<Case> cases {
        { "not JSON", "{\"project\": ", Kind::invalidProjectBundle },
        { "empty", "", Kind::invalidProjectBundle },
        { "deeply nested", std::string(100'000, '['), Kind::invalidProjectBundle },
        { "no project key", noProject.dump(), Kind::invalidProjectBundle },
        { "background under media", wrongDirectory, Kind::invalidProjectBundle },
        { "recording outside media", outsideMedia, Kind::invalidProjectBundle },
        { "rootless recording URL", rootlessMedia, Kind::invalidProjectBundle },
        { "newer reader version", newer.dump(), Kind::unsupportedReaderVersion },
    };
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        ProjectPackageFixture package;
        package.write("media/clip.mov", "video");
        package.write("project.json", testCase.document);
        auto before = package.listing();
        EXPECT_EQ(loadFailure(package), testCase.kind);
        EXPECT_EQ(package.listing(), before);
    }
    ProjectPackageFixture package;
    package.write("project.json", newer.dump());
    try {
        ProjectBundleIO::load(package.bundleURL(), package.preferences());
    } catch (const ProjectBundleError& error) {
        EXPECT_EQ(error.version(), 7);
    }
}

TEST(ProjectBundleLoad, APackageUrlNamingNoLocalAbsolutePathIsRefusedThoughItsPathSpellsARealPackage)
{
    ProjectPackageFixture package;
    package.write("media/clip.mov", "video");
    package.writeDocument(ProjectPackageFixture::project("media/clip.mov"));
    auto encoded = package.bundleURL().encodedPath();
    // Read with "a" or "server" as a host, each would name the package above.
    for (const auto& text : { "file:a" + encoded, "file://server" + encoded }) {
        SCOPED_TRACE(text);
        EXPECT_EQ(bundleErrorKind([&] { ProjectBundleIO::load(*Url::fromString(text), package.preferences()); }), Kind::invalidProjectBundle);
    }
    EXPECT_EQ(ProjectBundleIO::load(package.bundleURL(), package.preferences()).project.sourceVideoURL.path(), (package.bundle() / "media/clip.mov").native());
}

TEST(ProjectBundleLoad, LinksAnywhereInThePathOfAFileAreRefused)
{
    struct Case {
        const char* name;
        std::function<Url(const ProjectPackageFixture&)> prepare; // answers the URL to load
    };
    const std::vector<Case> cases {
        { "package is a link", [](const auto& p) {
             std::filesystem::create_directory_symlink(p.bundle(), p.folder() / "Link.kestrovane");
             return Url::fileUrl((p.folder() / "Link.kestrovane").native());
         } },
        { "project file is a link", [](const auto& p) {
             std::filesystem::rename(p.bundle() / "project.json", p.folder() / "real.json");
             std::filesystem::create_symlink(p.folder() / "real.json", p.bundle() / "project.json");
             return p.bundleURL();
         } },
        { "media file is a link", [](const auto& p) {
             std::filesystem::rename(p.bundle() / "media/clip.mov", p.folder() / "clip.mov");
             std::filesystem::create_symlink(p.folder() / "clip.mov", p.bundle() / "media/clip.mov");
             return p.bundleURL();
         } },
        { "media is a link", [](const auto& p) {
             std::filesystem::rename(p.bundle() / "media", p.folder() / "media");
             std::filesystem::create_directory_symlink(p.folder() / "media", p.bundle() / "media");
             return p.bundleURL();
         } },
        { "media is a file", [](const auto& p) {
             std::filesystem::remove_all(p.bundle() / "media");
             p.write("media", "not a folder");
             return p.bundleURL();
         } },
        { "project file is a folder", [](const auto& p) {
             std::filesystem::remove(p.bundle() / "project.json");
             std::filesystem::create_directory(p.bundle() / "project.json");
             return p.bundleURL();
         } },
        { "not a file URL", [](const auto&) { return *Url::fromString("https://example.com/Demo.kestrovane"); } },
    };
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        ProjectPackageFixture package;
        package.write("media/clip.mov", "video");
        package.writeDocument(ProjectPackageFixture::project("media/clip.mov"));
        auto url = testCase.prepare(package);
        EXPECT_EQ(bundleErrorKind([&] { ProjectBundleIO::load(url, package.preferences()); }), Kind::invalidProjectBundle);
    }
}

TEST(ProjectBundleLoad, AManagedEntryOfTheWrongKindIsASystemErrorInsideTheRead)
{
    ProjectPackageFixture package;
    std::filesystem::remove_all(package.bundle() / "media");
    package.write("media", "not a folder");
    package.writeDocument(ProjectPackageFixture::project("media/clip.mov"));
    EXPECT_EQ(posixErrorNumber([&] { ProjectBundleIO::securelyLoadProjectDocument(package.bundleURL(), std::nullopt, package.preferences()); }), ENOTDIR);
}

TEST(ProjectBundleLoad, ExpectedBytesMustMatchExactly)
{
    ProjectPackageFixture package;
    package.write("media/clip.mov", "video");
    auto text = ProjectPackageFixture::documentText(ProjectPackageFixture::project("media/clip.mov"));
    package.write("project.json", text);
    auto [document, provenance] = ProjectBundleIO::securelyLoadProjectDocument(package.bundleURL(), text, package.preferences());
    EXPECT_EQ(*document.project.bundleSourceProvenance, provenance);
    auto changed = text;
    changed.back() = changed.back() == ' ' ? '\n' : ' ';
    EXPECT_TRUE(refusesAsInvalidDestination([&] { ProjectBundleIO::securelyLoadProjectDocument(package.bundleURL(), changed, package.preferences()); }));
}

TEST(ProjectBundleLoad, ChangesWhileReadingAreRefused)
{
    struct Case {
        const char* name;
        std::function<void(const ProjectPackageFixture&)> afterProjectFileRead;
        std::function<void(const ProjectPackageFixture&)> afterManagedAssetsOpened;
    };
    auto replace = [](const ProjectPackageFixture& p, const char* relative, const char* bytes) {
        p.write(std::string(relative) + ".new", bytes);
        std::filesystem::rename(p.bundle() / (std::string(relative) + ".new"), p.bundle() / relative);
    };
    const std::vector<Case> cases {
        { "asset replaced between capture and validation", {}, [&](const auto& p) { replace(p, "media/clip.mov", "video"); } },
        { "project file replaced after its read", [&](const auto& p) { replace(p, "project.json", "{}"); }, {} },
        { "package renamed away and back as another folder", {}, [](const auto& p) {
             std::filesystem::rename(p.bundle(), p.folder() / "moved");
             std::filesystem::create_directories(p.bundle());
         } },
        { "media folder permissions changed", {}, [](const auto& p) { std::filesystem::permissions(p.bundle() / "media", std::filesystem::perms::owner_all); } },
    };
    // A fresh package whose read changes it at the case's moment.
    struct ChangingRead {
        ProjectPackageFixture package;
        CallHookFileSystem fileSystem;
        bool changed = false;

        explicit ChangingRead(const Case& testCase)
        {
            package.write("media/clip.mov", "video");
            package.writeDocument(ProjectPackageFixture::project("media/clip.mov"));
            ReadMoments moments { fileSystem };
            if (testCase.afterProjectFileRead)
                moments.afterTheProjectFileIsRead([this, &testCase] {
                    testCase.afterProjectFileRead(package);
                    changed = true;
                });
            if (testCase.afterManagedAssetsOpened)
                moments.afterTheManagedAssetsAreOpened([this, &testCase] {
                    testCase.afterManagedAssetsOpened(package);
                    changed = true;
                });
        }
    };
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        ChangingRead secureRead(testCase);
        EXPECT_TRUE(refusesAsInvalidDestination([&] {
            ProjectBundleIO::securelyLoadProjectDocument(secureRead.package.bundleURL(), std::nullopt, secureRead.package.preferences(),
                secureRead.fileSystem);
        }));
        EXPECT_TRUE(secureRead.changed);
        ChangingRead load(testCase);
        EXPECT_EQ(loadFailure(load.package, load.fileSystem), Kind::invalidProjectBundle);
        EXPECT_TRUE(load.changed);
    }
}

TEST(ProjectBundleLoad, LimitsAreCheckedBeforeAnythingIsRead)
{
    ProjectPackageFixture package;
    auto path = package.write("project.json", "");
    std::filesystem::resize_file(path, IO::maximumProjectFileBytes + 1); // sparse: nothing is written
    EXPECT_EQ(fileErrorCode([&] { ProjectBundleIO::securelyLoadProjectDocument(package.bundleURL(), std::nullopt, package.preferences()); }),
        FileError::Code::fileReadTooLarge);
    EXPECT_EQ(loadFailure(package), Kind::invalidProjectBundle);

    ProjectPackageFixture many;
    many.write("project.json", "{}");
    IO::ReferenceSet references;
    for (std::size_t index = 0; index <= IO::maximumManagedReferences; ++index)
        references.insert({ "media", "clip" + std::to_string(index) + ".mov" });
    EXPECT_TRUE(refusesAsInvalidDestination([&] { IO::captureProvenance(many.bundleURL(), references); }));
    references.erase(references.begin());
    // Exactly the limit passes the count and fails only on the first absent file.
    EXPECT_EQ(bundleErrorKind([&] { IO::captureProvenance(many.bundleURL(), references); }), Kind::missingMedia);
}

TEST(ProjectBundleLoad, EveryDescriptorIsClosedOnEveryWayOut)
{
    ProjectPackageFixture package;
    package.write("media/clip.mov", "video");
    package.writeDocument(ProjectPackageFixture::project("media/clip.mov"));
    auto before = openDescriptorCount();
    ProjectBundleIO::load(package.bundleURL(), package.preferences());
    EXPECT_EQ(openDescriptorCount(), before);
    CallHookFileSystem fileSystem;
    bool removed = false;
    ReadMoments { fileSystem }.afterTheManagedAssetsAreOpened([&] { removed = std::filesystem::remove(package.bundle() / "media/clip.mov"); });
    EXPECT_EQ(loadFailure(package, fileSystem), Kind::invalidProjectBundle);
    EXPECT_TRUE(removed);
    EXPECT_EQ(openDescriptorCount(), before);
}

TEST(ProjectBundleLoad, ALoadIsLoggedWithThePackageNameKeptPrivateAndTimed)
{
    ProjectPackageFixture package;
    package.write("media/clip.mov", "video");
    package.writeDocument(ProjectPackageFixture::project("media/clip.mov"));
    std::vector<LogRecord> records;
    ScopedLogCapture capture([&](const LogRecord& record) { records.push_back(record); });
    ProjectBundleIO::load(package.bundleURL(), package.preferences());
    CallHookFileSystem fileSystem;
    bool removed = false;
    ReadMoments { fileSystem }.afterTheManagedAssetsAreOpened([&] { removed = std::filesystem::remove_all(package.bundle() / "media") > 0; });
    EXPECT_EQ(loadFailure(package, fileSystem), Kind::missingMedia);
    EXPECT_TRUE(removed);

    std::vector<std::string> loaded;
    int intervals = 0;
    for (const auto& record : records) {
        if (record.category == "ProjectBundleIO" && record.level == LogLevel::info)
            loaded.push_back(record.renderedText());
        if (record.category == "Performance" && record.message == "ProjectBundleLoad")
            ++intervals;
    }
    ASSERT_EQ(loaded.size(), 1u);
    EXPECT_NE(loaded[0].find("Loaded project bundle from"), std::string::npos);
    EXPECT_EQ(loaded[0].find("Demo.kestrovane"), std::string::npos);
    EXPECT_EQ(intervals, 2); // the failed load is timed too
}

}

namespace projectBundleLoadTests {

// The refusal keeps its first sentence and says in a second which entry is at fault and how.
TEST(ProjectBundleLoad, ARefusedPackageNamesTheEntryAndWhatIsWrongWithIt)
{
    const std::string refused = "This project couldn’t be opened because its files or references are invalid.";
    struct Case {
        const char* name;
        std::function<Url(const ProjectPackageFixture&)> prepare; // answers the URL to load
        std::string second;
    };
    const std::vector<Case> cases {
        { "a missing package", [](const auto& p) { return Url::fileUrl((p.folder() / "Gone.kestrovane").native()); },
            "“Gone.kestrovane” is missing." },
        { "a package that is a file",
            [](const auto& p) {
                std::ofstream(p.folder() / "Flat.kestrovane") << "flat";
                return Url::fileUrl((p.folder() / "Flat.kestrovane").native());
            },
            "“Flat.kestrovane” is not a folder." },
        { "no project file",
            [](const auto& p) {
                std::filesystem::remove(p.bundle() / "project.json");
                return p.bundleURL();
            },
            "“project.json” is missing." },
        { "a FIFO for the project file",
            [](const auto& p) {
                std::filesystem::remove(p.bundle() / "project.json");
                EXPECT_EQ(::mkfifo((p.bundle() / "project.json").c_str(), 0600), 0);
                return p.bundleURL();
            },
            "“project.json” is not a regular file." },
        { "a project file that is no project",
            [](const auto& p) {
                p.write("project.json", "{\"project\": ");
                return p.bundleURL();
            },
            "“project.json” can’t be read." },
        { "a linked media file",
            [](const auto& p) {
                std::filesystem::rename(p.bundle() / "media/clip.mov", p.folder() / "clip.mov");
                std::filesystem::create_symlink(p.folder() / "clip.mov", p.bundle() / "media/clip.mov");
                return p.bundleURL();
            },
            "“media/clip.mov” is not a regular file." },
        { "a linked media folder",
            [](const auto& p) {
                std::filesystem::rename(p.bundle() / "media", p.folder() / "media");
                std::filesystem::create_directory_symlink(p.folder() / "media", p.bundle() / "media");
                return p.bundleURL();
            },
            "“media” is not a folder." },
        { "a source above the package",
            [](const auto& p) {
                p.writeDocument(ProjectPackageFixture::project("media/../../clip.mov"));
                return p.bundleURL();
            },
            "“media/../../clip.mov” points outside the package." },
        { "an absolute source path",
            [](const auto& p) {
                p.writeDocument(ProjectPackageFixture::project("file:///etc/clip.mov"));
                return p.bundleURL();
            },
            "“/etc/clip.mov” points outside the package." },
    };
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        ProjectPackageFixture package;
        package.write("media/clip.mov", "video");
        package.writeDocument(ProjectPackageFixture::project("media/clip.mov"));
        const auto url = testCase.prepare(package);
        try {
            ProjectBundleIO::load(url, package.preferences());
            ADD_FAILURE() << "opened";
        } catch (const ProjectBundleError& error) {
            EXPECT_EQ(error.kind(), Kind::invalidProjectBundle);
            EXPECT_EQ(error.errorDescription(), refused + " " + testCase.second);
            EXPECT_EQ(error.message(), refused + " " + testCase.second);
        }
    }
}

}
