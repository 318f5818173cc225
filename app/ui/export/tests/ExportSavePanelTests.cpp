#include "app/ui/export/ExportSavePanel.h"
#include "app/ui/export/QtExportSavePanel.h"

#include "app/editor/EditorViewModel.h"
#include "app/editor/tests/EditorTestSupport.h"
#include "platform/log/ExpectedModalAppHangScope.h"
#include "platform/paths/Paths.h"
#include "tests/support/TemporaryDirectory.h"

#include <QApplication>
#include <QFileDialog>
#include <QLineEdit>
#include <QTimer>

#include <gtest/gtest.h>

#include <vector>

using namespace kestrovane;
using namespace kestrovane::test;

TEST(ExportSavePanelRequest, ProposesTheSuggestedNameWithTheFormatsExtensionInTheRememberedFolder)
{
    struct Case {
        const char* name;
        ExportFormat format;
        // As stored, a file URL.
        std::optional<std::string> storedFolder;
        std::optional<std::string> expectedFolder;
        const char* proposedName;
        const char* mimeType;
    };
    const std::vector<Case> cases {
        { "mp4 in the remembered folder", ExportFormat::mp4, "file:///tmp/Exports%20Here/", "/tmp/Exports Here/", "Demo.mp4", "video/mp4" },
        { "gif without a remembered folder", ExportFormat::gif, std::nullopt, std::nullopt, "Demo.gif", "image/gif" },
        { "png in the remembered folder", ExportFormat::png, "file:///tmp/Shots", "/tmp/Shots", "Demo.png", "image/png" },
        { "jpeg, never jpg", ExportFormat::jpeg, std::nullopt, std::nullopt, "Demo.jpeg", "image/jpeg" },
    };
    EditorSurroundings surroundings;
    auto editor = surroundings.open();
    editor->exports().exportFilename().set("Demo");
    auto& defaults = *surroundings.preferences.defaults;
    for (const auto& entry : cases) {
        SCOPED_TRACE(entry.name);
        if (entry.storedFolder)
            defaults.set("screenshotSaveDirectory", *entry.storedFolder);
        else
            defaults.remove("screenshotSaveDirectory");
        const auto request = ExportSavePanelRequest::forExport(*editor, entry.format, defaults);
        EXPECT_EQ(request.format, entry.format);
        EXPECT_EQ(request.proposedFileName.toStdString(), entry.proposedName);
        EXPECT_EQ(request.fileType.mimeType.toStdString(), entry.mimeType);
        EXPECT_EQ(request.directory, entry.expectedFolder ? std::filesystem::path(*entry.expectedFolder) : Paths::picturesDirectory());
    }
}

TEST(QtExportSavePanel, AnswersTheTypedNameWithTheFormatsExtensionOrNoneWhenCancelled)
{
    int argc = 1;
    char name[20] = "kv_ui_export_tests";
    char* argv[2] = { name, nullptr };
    QApplication application(argc, argv);
    TemporaryDirectory folder;
    struct Case {
        const char* name;
        const char* typed;
        bool accepts;
        std::optional<std::string> expected;
    };
    const std::vector<Case> cases {
        { "the proposed name", nullptr, true, "Demo.gif" },
        { "a name without an extension", "loop", true, "loop.gif" },
        { "a foreign extension", "loop.mov", true, "loop.mov.gif" },
        { "cancelled", nullptr, false, std::nullopt },
    };
    for (const auto& entry : cases) {
        SCOPED_TRACE(entry.name);
        const ExportSavePanelRequest request {
            .format = ExportFormat::gif,
            .fileType = ExportFormatFileType::forFormat(ExportFormat::gif),
            .proposedFileName = "Demo.gif",
            .directory = folder.path(),
        };
        int modalDepth = -1;
        QTimer::singleShot(0, [&] {
            auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
            ASSERT_NE(dialog, nullptr);
            modalDepth = CrashReporter::expectedModalScope().depth();
            if (entry.typed)
                dialog->findChild<QLineEdit*>("fileNameEdit")->setText(entry.typed);
            if (entry.accepts)
                static_cast<QDialog*>(dialog)->accept();
            else
                dialog->reject();
        });
        const int depthBefore = CrashReporter::expectedModalScope().depth();
        const auto answer = QtExportSavePanel().run(request);
        EXPECT_EQ(modalDepth, depthBefore + 1) << "hang tracking paused while the panel is open";
        EXPECT_EQ(CrashReporter::expectedModalScope().depth(), depthBefore);
        ASSERT_EQ(answer.has_value(), entry.expected.has_value());
        if (answer) {
            EXPECT_EQ(*answer, folder.path() / *entry.expected);
        }
        EXPECT_TRUE(std::filesystem::is_empty(folder.path())) << "the panel writes nothing";
    }
}

TEST(QtExportSavePanel, AFolderThatIsGoneOpensTheHomeFolder)
{
    int argc = 1;
    char name[20] = "kv_ui_export_tests";
    char* argv[2] = { name, nullptr };
    QApplication application(argc, argv);
    TemporaryDirectory folder;
    const ExportSavePanelRequest request {
        .format = ExportFormat::png,
        .fileType = ExportFormatFileType::forFormat(ExportFormat::png),
        .proposedFileName = "Shot.png",
        .directory = folder.path() / "Desktop",
    };
    QString openedIn;
    QTimer::singleShot(0, [&] {
        auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
        ASSERT_NE(dialog, nullptr);
        openedIn = dialog->directory().absolutePath();
        dialog->reject();
    });
    EXPECT_EQ(QtExportSavePanel().run(request), std::nullopt);
    EXPECT_EQ(openedIn.toStdString(), std::filesystem::weakly_canonical(Paths::homeDirectory()).string());
    EXPECT_FALSE(std::filesystem::exists(request.directory)) << "the panel makes no folder";
}

TEST(QtExportSavePanel, AWindowClosedWhileThePanelIsUpTakesThePanelAndAnswersNone)
{
    int argc = 1;
    char name[20] = "kv_ui_export_tests";
    char* argv[2] = { name, nullptr };
    QApplication application(argc, argv);
    TemporaryDirectory folder;
    auto* window = new QWidget;
    const ExportSavePanelRequest request {
        .format = ExportFormat::mp4,
        .fileType = ExportFormatFileType::forFormat(ExportFormat::mp4),
        .proposedFileName = "Demo.mp4",
        .directory = folder.path(),
    };
    bool sawPanel = false;
    QTimer::singleShot(0, [&] {
        sawPanel = qobject_cast<QFileDialog*>(QApplication::activeModalWidget()) != nullptr;
        delete window;
    });
    const int depthBefore = CrashReporter::expectedModalScope().depth();
    EXPECT_EQ(QtExportSavePanel(window).run(request), std::nullopt);
    EXPECT_TRUE(sawPanel);
    EXPECT_EQ(CrashReporter::expectedModalScope().depth(), depthBefore);
}
