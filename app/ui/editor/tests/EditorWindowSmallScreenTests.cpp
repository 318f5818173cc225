#include "app/ui/editor/EditorView.h"
#include "app/ui/editor/tests/EditorWindowFixture.h"
#include "tests/support/PrivateSoundServer.h"
#include "tests/support/PrivateXServer.h"
#include "tests/support/ScopedEnvironment.h"

#include <QApplication>
#include <QMenuBar>
#include <QScreen>

#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <string>

namespace kestrovane::editorWindowSmallScreenTests {

using test::processEventsUntil;
using test::WindowFixture;

namespace {

// One private X server of the screen's size and one application on it, for one case.
struct ScreenApplication {
    explicit ScreenApplication(const std::string& screen)
        : server(screen)
    {
        if (!server.started())
            return;
        environment.set("QT_QPA_PLATFORM", "xcb");
        environment.set("DBUS_SESSION_BUS_ADDRESS", "unix:path=/dev/null/no-bus");
        application.emplace(argc, argv);
    }

    test::PrivateXServer server;
    test::ScopedEnvironment environment;
    std::optional<QApplication> application;
    int argc = 1;
    char name[40] = "kv_ui_editor_small_screen_tests";
    char* argv[2] = { name, nullptr };
};

std::string described(const QRect& rect)
{
    return std::to_string(rect.width()) + "x" + std::to_string(rect.height()) + "+" + std::to_string(rect.x()) + "+" + std::to_string(rect.y());
}

}

// A screen lower or narrower than the editor's 1136 x 856 gets a window as large as it is, with its
// title bar at the top edge and its bottom on the screen, the menu bar in the window included; the
// editor's minimum gives way to it, so neither the editor nor the person's resizing makes it larger.
// A screen with room keeps the editor's size, centred.
TEST(EditorWindowOnASmallScreen, ANewEditorWindowLiesWithinItsScreen)
{
    struct Case {
        const char* screen;
        QRect video;
        QRect screenshot;
    };
    const std::vector<Case> cases {
        { "1280x800x24", { 72, 0, 1136, 800 }, { 72, 6, 1136, 788 } },
        { "1024x768x24", { 0, 0, 1024, 768 }, { 0, 0, 1024, 768 } },
        { "800x600x24", { 0, 0, 800, 600 }, { 0, 0, 800, 600 } },
    };
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.screen);
        ScreenApplication screen(testCase.screen);
        if (!screen.application) {
            if (test::runningInCI())
                FAIL() << screen.server.failure();
            GTEST_SKIP() << screen.server.failure();
        }
        const QRect available = QGuiApplication::primaryScreen()->availableGeometry();
        struct Opened {
            const char* name;
            MediaKind kind;
            QRect expected;
        };
        for (const auto& opened : { Opened { "video", MediaKind::video, testCase.video }, Opened { "screenshot", MediaKind::screenshot, testCase.screenshot } }) {
            SCOPED_TRACE(opened.name);
            WindowFixture fixture;
            fixture.start([](QMenuBar& bar) { bar.addMenu("File"); });
            const auto session = fixture.open(fixture.document(opened.kind, "Demo"), "Demo.kestrovane");
            ASSERT_TRUE(session);
            auto* window = WindowFixture::window(*session);
            ASSERT_TRUE(window);
            ASSERT_TRUE(processEventsUntil([&] { return window->isVisible(); }));
            QCoreApplication::processEvents();
            EXPECT_EQ(described(window->frameGeometry()), described(opened.expected));
            EXPECT_TRUE(available.contains(window->frameGeometry())) << described(window->frameGeometry()) << " on " << described(available);
            // The editor inside gives way too: its bottom, the timeline of a video, lies within the window.
            const auto* view = window->rootView();
            const QRect shown(view->mapTo(window, QPoint(0, 0)), view->size());
            EXPECT_TRUE(window->rect().contains(shown)) << described(shown) << " in " << described(window->rect());
            if (const auto* timeline = window->findChild<QWidget*>("editor_timelineBlock")) {
                const QRect block(timeline->mapTo(window, QPoint(0, 0)), timeline->size());
                EXPECT_TRUE(window->rect().contains(block)) << "the timeline " << described(block) << " in " << described(window->rect());
            } else {
                EXPECT_EQ(opened.kind, MediaKind::screenshot) << "a video editor without its timeline";
            }
            window->resize(available.width() + 200, available.height() + 200);
            window->resize(100, 100);
            QCoreApplication::processEvents();
            EXPECT_LE(window->height(), available.height()) << "the minimum makes the window taller than its screen";
            EXPECT_LE(window->width(), available.width()) << "the minimum makes the window wider than its screen";
            if (opened.kind == MediaKind::video) {
                const auto picture = QGuiApplication::primaryScreen()->grabWindow(0);
                const auto name = std::string("EditorWindowOn") + testCase.screen + ".png";
                EXPECT_TRUE(picture.save(QString::fromStdString((std::filesystem::current_path() / name).string())));
            }
        }
    }
}

}
