#include "app/shell/KestrovaneApp.h"
#include "tests/support/TemporaryDirectory.h"

#include <QGuiApplication>
#include <QImage>
#include <gtest/gtest.h>

#include <fstream>

namespace kestrovaneAppTests {

using namespace kestrovane;

TEST(KestrovaneAppDocuments, AreTheFileArgumentsWithRelativePathsMadeAbsolute)
{
    struct Case {
        const char* name;
        std::vector<std::string> arguments;
        std::vector<std::string> documents;
    };
    const std::vector<Case> cases {
        { "absolute and relative paths", { "/home/me/Demo.kestrovane", "shots/../Shot 1.png" },
            { "file:///home/me/Demo.kestrovane", "file:///work/Shot%201.png" } },
        { "file URIs as they are, other URIs left out", { "file:///home/me/a.mov", "https://example.com/b.mov" }, { "file:///home/me/a.mov" } },
        { "options left out", { "--verbose", "-x", "" }, {} },
        { "the hand-off record is no document", { "--kestrovane-install-handoff", "eyJhIjoxfQ==", "/home/me/a.png" }, { "file:///home/me/a.png" } },
        { "a hand-off argument last", { "/home/me/a.png", "--kestrovane-install-handoff" }, { "file:///home/me/a.png" } },
    };
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        std::vector<std::string> documents;
        for (const auto& url : KestrovaneApp::documentURLs(testCase.arguments, "/work"))
            documents.push_back(url.string());
        EXPECT_EQ(documents, testCase.documents);
    }
    EXPECT_TRUE(KestrovaneApp::isInstallHandoff({ "/a.png", "--kestrovane-install-handoff", "eyJ9" }));
    EXPECT_FALSE(KestrovaneApp::isInstallHandoff({ "/a.png", "--kestrovane-install-handoff=eyJ9" }));
}

// The running application classifies opened files with the state's own tests, before any state exists.
TEST(KestrovaneAppServices, OpenedFilesCountAsMediaByTheStatesTests)
{
    int argc = 1;
    char name[] = "kv_shell_tests";
    char* argv[] = { name, nullptr };
    QGuiApplication application(argc, argv);
    test::TemporaryDirectory folder;
    QImage picture(8, 6, QImage::Format_ARGB32_Premultiplied);
    picture.fill(Qt::red);
    ASSERT_TRUE(picture.save(QString::fromStdString((folder / "Shot.png").string())));
    std::ofstream(folder / "Empty.png").flush();
    std::ofstream(folder / "Clip.mp4") << "not read: a movie is known by its type";
    std::ofstream(folder / "Notes.txt") << "text";
    std::filesystem::create_directory(folder / "Demo.kestrovane");

    ImmediateLaunchGate gate;
    const auto services = KestrovaneApp::applicationServices(gate, nullptr);
    ASSERT_TRUE(services.isReadableSourceImageFile && services.isVideoImportURL && services.importMediaForEditing && services.warmUpDefaultCursor);
    struct Case {
        const char* file;
        bool image;
        bool movie;
    };
    for (const auto& testCase : std::vector<Case> { { "Shot.png", true, false }, { "Empty.png", false, false }, { "Clip.mp4", false, true },
             { "Notes.txt", false, false }, { "Demo.kestrovane", false, false }, { "Missing.png", false, false } }) {
        SCOPED_TRACE(testCase.file);
        const auto url = Url::fileUrl((folder / testCase.file).string());
        EXPECT_EQ(services.isReadableSourceImageFile(url), testCase.image);
        EXPECT_EQ(services.isVideoImportURL(url), testCase.movie);
    }
    // No service, no handler to install: documents come from the command line only.
    EXPECT_FALSE(services.installOpenDocumentsHandler);
}

}
