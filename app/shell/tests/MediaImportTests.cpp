#include "app/shell/AppStateHost.h"
#include "app/state/AppState.h"
#include "app/shell/desktop/MediaImportOpenPanel.h"
#include "app/ui/kit/Utilities/MimeContentTypes.h"
#include "app/state/imports/MediaImportFiles.h"
#include "platform/log/ExpectedModalAppHangScope.h"
#include "platform/paths/Paths.h"
#include "tests/support/TemporaryDirectory.h"

#include <QApplication>
#include <QFileDialog>
#include <QLabel>
#include <QMenu>
#include <QTimer>
#include <fstream>
#include <functional>
#include <gtest/gtest.h>
#include <optional>
#include <string>
#include <vector>

using namespace kestrovane;

namespace {

struct MediaImportShellTest : ::testing::Test {
    int argc = 1;
    char name[32] = "kv_shell_tests";
    char* argv[2] = { name, nullptr };
    QApplication application { argc, argv };

    // Acts on the panel once its modal run has started.
    static void whenPanelShows(std::function<void(QFileDialog&)> action)
    {
        QTimer::singleShot(0, [action = std::move(action)] {
            auto* panel = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
            if (!panel)
                return whenPanelShows(action);
            action(*panel);
        });
    }
};

// A popover class of the toolkit's kind.
class ToolbarPopover final : public QWidget {
    Q_OBJECT
};

}

TEST_F(MediaImportShellTest, AMovieIsAVideoTypeOrOneThatInheritsFromOne)
{
    struct Case {
        const char* file;
        bool movie;
    };
    const std::vector<Case> cases {
        { "clip.mp4", true },
        { "clip.MOV", true },
        { "clip.mkv", true },
        { "clip.webm", true },
        { "song.m4a", false },
        { "song.mp3", false },
        { "picture.png", false },
        { "Recording.kestrovane", false },
        { "no extension", false },
    };
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.file);
        const auto url = Url::fileUrl(std::string("/nowhere/") + testCase.file);
        EXPECT_EQ(MediaImportFiles::isVideoImportURL(url, [](const Url& file) { return MimeContentTypes::contentType(file); }), testCase.movie);
    }
    // By name alone: nothing is read, and a name the database does not know gives no type.
    EXPECT_EQ(MimeContentTypes::contentType(Url::fileUrl("/nowhere/no extension")), std::nullopt);
    const auto png = MimeContentTypes::contentType(Url::fileUrl("/nowhere/picture.png"));
    ASSERT_TRUE(png);
    EXPECT_EQ(png->name, "image/png");
}

TEST_F(MediaImportShellTest, ThePanelOpensOnEveryMediumThenOffersMoviesAndPicturesAloneAndAnswersTheOneFileChosen)
{
    const auto filters = MediaImportOpenPanel::nameFilters();
    ASSERT_EQ(filters.size(), 3);
    struct Case {
        const char* label;
        std::vector<const char*> listed;
        std::vector<const char*> left;
    };
    const std::vector<Case> cases = {
        { "All Media (", { "*.mp4", "*.mov", "*.webm", "*.png", "*.jpg" }, { "*.m4a", "*.mp3", "*.kestrovane" } },
        { "Movies (", { "*.mp4", "*.mov", "*.webm" }, { "*.m4a", "*.png", "*.jpg" } },
        { "Images (", { "*.png", "*.jpg" }, { "*.mp4", "*.mov", "*.m4a" } },
    };
    for (std::size_t index = 0; index < cases.size(); ++index) {
        const auto& entry = cases[index];
        SCOPED_TRACE(entry.label);
        const auto patterns = filters[static_cast<qsizetype>(index)];
        EXPECT_TRUE(patterns.startsWith(entry.label)) << patterns.toStdString();
        const auto words = patterns.mid(patterns.indexOf('(') + 1).chopped(1).split(' ');
        for (const auto* pattern : entry.listed)
            EXPECT_TRUE(words.contains(pattern)) << pattern;
        for (const auto* pattern : entry.left)
            EXPECT_FALSE(words.contains(pattern)) << pattern;
    }

    test::TemporaryDirectory folder;
    const auto movie = folder / "clip.mp4";
    std::ofstream(movie) << "movie";
    // Never the folder the application was started in: the Videos folder, else the home folder.
    const auto home = folder / "home";
    std::filesystem::create_directories(home);
    std::filesystem::create_directories(folder / "config");
    Paths::ScopedOverrides paths({ .home = home, .configHome = folder / "config" });
    for (const bool hasVideos : { false, true }) {
        SCOPED_TRACE(hasVideos ? "with a Videos folder" : "without a Videos folder");
        if (hasVideos)
            std::filesystem::create_directories(home / "Videos");
        QString opened;
        whenPanelShows([&](QFileDialog& panel) {
            opened = panel.directory().absolutePath();
            panel.reject();
        });
        EXPECT_EQ(MediaImportOpenPanel::run(), std::nullopt);
        EXPECT_EQ(opened.toStdString(), (hasVideos ? home / "Videos" : home).string());
    }

    auto& scope = CrashReporter::expectedModalScope();
    const int depthBefore = scope.depth();
    int depthWhileShown = -1;
    whenPanelShows([&](QFileDialog& panel) {
        EXPECT_EQ(panel.windowTitle(), "Import Media");
        EXPECT_EQ(panel.labelText(QFileDialog::Accept), "Import");
        EXPECT_EQ(panel.fileMode(), QFileDialog::ExistingFile);
        EXPECT_EQ(panel.windowModality(), Qt::ApplicationModal);
        EXPECT_EQ(panel.selectedNameFilter(), filters.front()) << "it opens showing movies and pictures alike";
        depthWhileShown = scope.depth();
        panel.setDirectory(QString::fromStdString(folder.path().string()));
        panel.selectFile(QString::fromStdString(movie.string()));
        QMetaObject::invokeMethod(&panel, "accept");
    });
    const auto chosen = MediaImportOpenPanel::run();
    EXPECT_EQ(depthWhileShown, depthBefore + 1);
    EXPECT_EQ(scope.depth(), depthBefore);
    ASSERT_TRUE(chosen);
    EXPECT_EQ(chosen->localFilePath(), movie.string());

    whenPanelShows([](QFileDialog& panel) { panel.reject(); });
    EXPECT_EQ(MediaImportOpenPanel::run(), std::nullopt);
}

TEST_F(MediaImportShellTest, PopupsAndPopoverClassesAreClosedForAScreenshot)
{
    QMenu menu;
    ToolbarPopover popover;
    QLabel tool(nullptr, Qt::Tool);
    QWidget plain;
    EXPECT_TRUE(AppStateHost::isPopover(menu));
    EXPECT_TRUE(AppStateHost::isPopover(popover));
    EXPECT_FALSE(AppStateHost::isPopover(tool));
    EXPECT_FALSE(AppStateHost::isPopover(plain));
}

#include "MediaImportTests.moc"
