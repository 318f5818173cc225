#include "app/editor/EditorViewModel.h"
#include "app/editor/saving/EditorSaving.h"
#include "app/editor/captions/EditorCaptions.h"
#include "app/editor/captions/SubtitleSavePanel.h"
#include "app/editor/captions/TranscriptEditorSession.h"
#include "app/editor/saving/ProjectSavePanel.h"
#include "app/editor/tests/EditorSaveTestSupport.h"
#include "app/editor/tests/CaptionEditorTestSupport.h"
#include "app/shell/desktop/MessageBoxAlertPresenter.h"
#include "app/shell/windows/QtWindowSystem.h"
#include "app/ui/editor/EditorView.h"
#include "app/ui/editor/EditorWindow.h"
#include "app/ui/editor/commands/EditorWindowCommandRegistry.h"
#include "app/ui/editor/tests/EditorWindowTest.h"
#include "tests/support/SmallVolume.h"

#include <QAbstractButton>
#include <QApplication>
#include <QMessageBox>
#include <QPointer>
#include <QTest>

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace kestrovane::editorSaveFailureTests {

using test::processEventsUntil;
using test::WindowFixture;

namespace {

// Before the X server's child and Qt's threads start: every volume the tests fill is the program's own.
const std::optional<std::string> mountTableProblem = test::enterPrivateMountTable();

// A save panel the user answers with the place the test gives.
struct AnsweringSavePanel final : ProjectSavePanel {
    std::optional<Url> answer;
    void begin(ProjectSavePanelSettings, Completion completion) override { completion(answer); }
};

// The subtitle file's panel, answered the same way; it may run while the captions change under it.
struct AnsweringSubtitlePanel final : SubtitleSavePanel {
    std::optional<Url> answer;
    std::function<void()> whileUp;
    void begin(SubtitleSavePanelSettings, Completion completion) override
    {
        if (whileUp)
            whileUp();
        completion(answer);
    }
};

// The message box up on the window, if any: a sheet of the window, not a window of its own.
QMessageBox* alertOn(QWidget& window)
{
    for (auto* box : window.findChildren<QMessageBox*>()) {
        if (box->isVisible())
            return box;
    }
    return nullptr;
}

// Editor windows that save for real, whose errors reach the person as the application's own alerts do.
struct EditorSaveFailureTest : test::WindowTest {
    test::SaveEnvironment saving;
    std::shared_ptr<AnsweringSavePanel> savePanel = std::make_shared<AnsweringSavePanel>();
    std::shared_ptr<AnsweringSubtitlePanel> subtitlePanel = std::make_shared<AnsweringSubtitlePanel>();
    std::optional<test::SmallVolume> volume;

    void SetUp() override
    {
        WindowTest::SetUp();
        if (!fixture)
            return;
        volume.emplace(4 << 20, mountTableProblem);
        if (volume->problem())
            GTEST_SKIP() << *volume->problem();
        fixture->store.setMakeEditorModel([this](Project project, const Uuid& queue, const Uuid& session, bool corners, bool bootstrap,
                                              bool saved, EditorWindowStore::PresentEditorError presentError) {
            auto services = fixture->services();
            saving.addTo(services);
            services.windowStore = &fixture->store;
            services.savePanel = savePanel;
            services.subtitleSavePanel = subtitlePanel;
            services.presentError = std::move(presentError);
            return EditorViewModel::make(std::move(project), queue, session, corners, bootstrap, saved, services);
        });
        fixture->surroundings->alerts.showNotice = [](const auto& notice, std::function<void()> completion) {
            MessageBoxAlertPresenter().presentNotice(notice.title, notice.message, notice.host, std::move(completion));
        };
    }

    // The windows and their models go before the save surroundings they use.
    void TearDown() override { fixture.reset(); }

    EditorWindow* openShown(const std::string& name, std::optional<TranscriptDocument> transcript = std::nullopt)
    {
        auto document = fixture->document(MediaKind::video, name);
        document.project.transcript = std::move(transcript);
        const auto session = fixture->open(document, name + ".kestrovane");
        auto* window = session ? WindowFixture::window(*session) : nullptr;
        if (!window || !processEventsUntil([&] { return window->isVisible(); }))
            return nullptr;
        return window;
    }

    // As the menu's Save As… does for the key window.
    static void saveAs(EditorWindow& window)
    {
        auto& registry = EditorWindowCommandRegistry::shared();
        registry.setWindows({ .keyWindow = [&] { return static_cast<QWidget*>(&window); }, .windowsFrontToBack = {}, .bringForward = {},
            .executor = nullptr });
        registry.refreshActiveWindow();
        ASSERT_TRUE(registry.activeActions());
        registry.activeActions()->saveAs();
        registry.setWindows({});
    }

    void settle() { test::SaveEnvironment::settle(*fixture); }
};

}

TEST_F(EditorSaveFailureTest, SaveAsAndSaveOntoAFullDiskSayWhyInTheEditorsWindow)
{
    struct Case {
        const char* name;
        // Runs the save the person asks for once the disk is full.
        std::function<void(EditorSaveFailureTest&, EditorWindow&)> saveOntoFullDisk;
    };
    const std::vector<Case> cases = {
        { "Save As",
            [](EditorSaveFailureTest& test, EditorWindow& window) {
                test.volume->fill();
                test.savePanel->answer = Url::fileUrl((test.volume->path() / "S.kestrovane").string());
                saveAs(window);
            } },
        { "Save of a project saved on that disk before",
            [](EditorSaveFailureTest& test, EditorWindow& window) {
                test.savePanel->answer = Url::fileUrl((test.volume->path() / "S.kestrovane").string());
                saveAs(window);
                test.settle();
                ASSERT_EQ(alertOn(window), nullptr) << alertOn(window)->informativeText().toStdString();
                ASSERT_EQ(*window.rootView()->viewModel()->projectFileURL, test.savePanel->answer);
                EXPECT_EQ(window.windowTitle(), "S") << "the window is named after the file it was saved as";
                test.volume->fill();
                window.rootView()->viewModel()->saving().needsSave().set(true);
                auto* save = window.findChild<QAbstractButton*>("editorToolbar_save");
                ASSERT_TRUE(save);
                ASSERT_TRUE(processEventsUntil([&] { return save->isEnabled(); }));
                QTest::mouseClick(save, Qt::LeftButton);
            } },
    };
    for (const auto& entry : cases) {
        SCOPED_TRACE(entry.name);
        std::filesystem::remove_all(volume->path() / "S.kestrovane");
        std::filesystem::remove(volume->path() / ".filler");
        QPointer<EditorWindow> window = openShown(std::string("Trip ") + entry.name);
        ASSERT_TRUE(window);
        entry.saveOntoFullDisk(*this, *window);
        if (HasFatalFailure())
            return;
        settle();

        QPointer<QMessageBox> alert;
        ASSERT_TRUE(processEventsUntil([&] { return (alert = alertOn(*window)) != nullptr; })) << "no alert on the editor's window";
        EXPECT_EQ(alert->windowModality(), Qt::WindowModal);
        EXPECT_EQ(alert->text(), "Something went wrong");
        EXPECT_EQ(alert->informativeText(), "The file “S.kestrovane” couldn’t be saved because there isn’t enough space.");
        const auto buttons = alert->buttons();
        ASSERT_EQ(buttons.size(), 1);
        EXPECT_EQ(buttons.front()->text(), "OK");
        // Nothing claims the file was saved: the editor keeps its own file and its unsaved edits.
        const auto& model = *window->rootView()->viewModel();
        if (std::string(entry.name) == "Save As")
            EXPECT_NE(*model.projectFileURL, savePanel->answer);
        else
            EXPECT_TRUE(*model.saving().needsSave());
        QTest::mouseClick(buttons.front(), Qt::LeftButton);
        EXPECT_TRUE(processEventsUntil([&] { return alert.isNull() || !alert->isVisible(); }));
        fixture->store.closeEditor(window->rootView()->viewModel()->editorSessionID);
        processEventsUntil([&] { return window.isNull(); });
    }
}

// The subtitle file on a full disk: told in the captions while they still show that export, else in an
// alert on the editor's window, since the captions' messages then belong to something else.
TEST_F(EditorSaveFailureTest, ASubtitleExportOntoAFullDiskSaysSoInTheEditorsWindow)
{
    const std::string failed = "Subtitle file couldn't be saved.";
    for (const bool recognitionChangedMeanwhile : { false, true }) {
        SCOPED_TRACE(recognitionChangedMeanwhile ? "the captions changed while the panel was up" : "the captions still show the export");
        QPointer<EditorWindow> window = openShown(recognitionChangedMeanwhile ? "Talk again" : "Talk", helloWorldDocument());
        ASSERT_TRUE(window);
        auto model = window->rootView()->viewModel();
        volume->fill();
        subtitlePanel->answer = Url::fileUrl((volume->path() / "Talk.srt").string());
        subtitlePanel->whileUp = [&] {
            if (recognitionChangedMeanwhile)
                model->updateProject([](Project& changed) { changed.transcript = test::documentOf({ testSegment("Other", 0, 1) }); });
        };
        model->captions().exportTranscriptSRT();
        settle();

        EXPECT_FALSE(std::filesystem::exists(volume->path() / "Talk.srt"));
        const auto& session = model->captions().transcriptSession();
        if (!recognitionChangedMeanwhile) {
            EXPECT_EQ(*session.errorMessage, std::optional(failed));
            EXPECT_EQ(alertOn(*window), nullptr);
        } else {
            EXPECT_EQ(*session.errorMessage, std::nullopt);
            QPointer<QMessageBox> alert;
            ASSERT_TRUE(processEventsUntil([&] { return (alert = alertOn(*window)) != nullptr; })) << "no alert on the editor's window";
            EXPECT_EQ(alert->text(), "Something went wrong");
            EXPECT_EQ(alert->informativeText(), QString::fromStdString(failed));
            QTest::mouseClick(alert->buttons().front(), Qt::LeftButton);
        }
        std::filesystem::remove(volume->path() / ".filler");
        fixture->store.closeEditor(model->editorSessionID);
        model.reset();
        processEventsUntil([&] { return window.isNull(); });
    }
}

}
