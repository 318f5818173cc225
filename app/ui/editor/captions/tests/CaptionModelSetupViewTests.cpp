#include "app/transcription/models/TranscriptionModelStore.h"
#include "app/transcription/models/tests/TranscriptionModelStoreFixture.h"
#include "app/ui/editor/captions/CaptionModelSetupView.h"
#include "app/ui/editor/captions/tests/CaptionsTestSupport.h"
#include "app/ui/kit/DesignSystem/Components/DSButton.h"
#include "app/ui/kit/tests/KitTestApplication.h"
#include "platform/log/ExpectedModalAppHangScope.h"
#include "platform/text/ByteCountFormatter.h"

#include <QAbstractButton>
#include <QApplication>
#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QTimer>

#include <gtest/gtest.h>

#include <fstream>
#include <optional>
#include <string>
#include <vector>

namespace kestrovane::test {
namespace captionModelSetupViewTests {

// The setup view over a real store, with a model-file panel that answers as the test says.
template<typename Repository>
struct SetupFixture : KitTest, StoreFixture<Repository> {
    std::vector<QWidget*> panelWindows;
    std::optional<Url> answer;
    QWidget host;
    CaptionModelSetupView* view = nullptr;

    SetupFixture() { KestrovaneAppearance::hostingView(&host); }

    // With the scripted panel unless the test gives one.
    void make(CaptionModelSetupView::ModelFilePanel panel = {})
    {
        this->store();
        if (!panel) {
            panel = [this](QWidget* window, std::function<void(std::optional<Url>)> chosen) {
                panelWindows.push_back(window);
                chosen(answer);
            };
        }
        view = new CaptionModelSetupView(this->madeStore, std::move(panel), &host);
        host.resize(300, 300);
        view->resize(300, 300);
    }
    QAbstractButton* button(const char* name) const { return view->findChild<QAbstractButton*>(name); }
    std::string help() const { return view->findChild<QLabel*>()->text().toStdString(); }
};

using DownloadSetup = SetupFixture<RepositoryFixture>;
using BuiltInSetup = SetupFixture<BuiltInRepositoryFixture>;

TEST_F(DownloadSetup, OffersTheDownloadWithItsSizeAndAModelFile)
{
    make();
    EXPECT_EQ(help(), "Captions are made on this computer after a one-time "
            + ByteCountFormatter {}.text(TranscriptionModelStore::recommended().byteCount) + " download.");
    ASSERT_TRUE(button("inspectorCaptions_downloadModel"));
    EXPECT_EQ(button("inspectorCaptions_downloadModel")->text().toStdString(), "Download Model");
    ASSERT_TRUE(button("inspectorCaptions_importModel"));
    EXPECT_EQ(button("inspectorCaptions_importModel")->text().toStdString(), "Choose Model File…");
    EXPECT_FALSE(view->findChild<QWidget*>("inspectorCaptions_modelError"));

    answer.reset();
    button("inspectorCaptions_importModel")->click();
    EXPECT_FALSE(store().isOperationRunning()) << "cancelled: no import";
    ASSERT_EQ(panelWindows.size(), 1u);
    EXPECT_EQ(panelWindows[0], nullptr) << "not shown yet: no window";

    host.show();
    answer = fileUrl(folder / "elsewhere.bin");
    button("inspectorCaptions_importModel")->click();
    EXPECT_EQ(panelWindows.back(), &host) << "modal on the hosting window once known";
    EXPECT_EQ(store().state(), TranscriptionModelOperationState::importing);
    EXPECT_TRUE(this->runUntilIdle());
    QCoreApplication::processEvents();
    ASSERT_TRUE(store().error().has_value()) << "no usable model there";
    EXPECT_TRUE(view->findChild<QWidget*>("inspectorCaptions_modelError")) << "the store's notice shows";
    EXPECT_TRUE(button("inspectorCaptions_downloadModel")->isEnabled());
    QCoreApplication::processEvents();
    saveCaptionsScreenshot(host, "model-setup-download");
}

// Without a hosting window the real panel runs application-modal, and hang tracking must know the wait
// is expected for exactly as long as the panel is open.
TEST_F(DownloadSetup, ThePanelWithoutAWindowPausesHangTrackingWhileItIsOpen)
{
    make(CaptionModelSetupView::whisperModelFilePanel());
    const auto modelFile = folder / "elsewhere.bin";
    std::ofstream(modelFile) << "not a model";
    struct Case {
        const char* name;
        bool accepts;
        TranscriptionModelOperationState expected;
    };
    const std::vector<Case> cases {
        { "cancelled", false, TranscriptionModelOperationState::idle },
        { "a file chosen", true, TranscriptionModelOperationState::importing },
    };
    for (const auto& entry : cases) {
        SCOPED_TRACE(entry.name);
        ASSERT_EQ(CrashReporter::expectedModalScope().depth(), 0);
        int depthWhileOpen = -1;
        QString title;
        QTimer::singleShot(0, [&] {
            auto* panel = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
            ASSERT_NE(panel, nullptr) << "the panel is open and modal";
            depthWhileOpen = CrashReporter::expectedModalScope().depth();
            title = panel->windowTitle();
            if (!entry.accepts) {
                panel->reject();
                return;
            }
            auto* name = panel->findChild<QLineEdit*>("fileNameEdit");
            ASSERT_NE(name, nullptr);
            name->setText(QString::fromStdString(modelFile.string()));
            static_cast<QDialog*>(panel)->accept();
        });
        button("inspectorCaptions_importModel")->click();
        EXPECT_EQ(depthWhileOpen, 1);
        EXPECT_EQ(CrashReporter::expectedModalScope().depth(), 0) << "left when the panel closed";
        EXPECT_EQ(title.toStdString(), "Choose a whisper.cpp model (.bin). The file stays in its current location.");
        EXPECT_EQ(store().state(), entry.expected);
        EXPECT_TRUE(this->runUntilIdle());
    }
}

TEST_F(BuiltInSetup, OffersOnlyACheckOfTheBuiltInModel)
{
    make();
    EXPECT_EQ(help(), "Captions are made on this computer with the built-in PocketSphinx English (US) speech model.");
    ASSERT_TRUE(button("inspectorCaptions_downloadModel"));
    EXPECT_EQ(button("inspectorCaptions_downloadModel")->text().toStdString(), "Check again");
    EXPECT_FALSE(button("inspectorCaptions_importModel"));
    EXPECT_EQ(help().find("download"), std::string::npos);
    EXPECT_TRUE(this->runUntilIdle());
    button("inspectorCaptions_downloadModel")->click();
    EXPECT_EQ(store().state(), TranscriptionModelOperationState::checking);
    EXPECT_TRUE(this->runUntilIdle());
    EXPECT_EQ(downloader->calls(), 0) << "nothing is downloaded";
    host.show();
    saveCaptionsScreenshot(host, "model-setup-built-in");
}

}
}
