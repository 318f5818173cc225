#include "app/ui/settings/EnvironmentSettingsView.h"

#include "app/ui/home/microphone/MicrophoneInputOptions.h"
#include "app/ui/kit/DesignSystem/Components/DSSpinner.h"
#include "app/ui/kit/DesignSystem/Components/SettingsFootnote.h"
#include "app/ui/kit/tests/KitTestApplication.h"
#include "app/ui/settings/SettingsSwitch.h"
#include "app/ui/settings/tests/EnvironmentSettingsFixture.h"
#include "tests/support/ScreenshotFolder.h"

#include <QAbstractButton>
#include <QLabel>
#include <QTest>

#include <gtest/gtest.h>

namespace kestrovane::test {
namespace {

using Result = MicrophonePermissionResult;

struct EnvironmentSettingsViewTest : KitTest, EnvironmentSettingsFixture {
    std::vector<MicrophoneInputDevice> devices { { "alsa_input.usb-mic", "USB Microphone" } };
    std::vector<std::string> opened;
    std::unique_ptr<EnvironmentSettingsView> view;

    void makeView()
    {
        make();
        view = std::make_unique<EnvironmentSettingsView>(model,
            MicrophoneInputPicker::Sources { .defaults = preferences, .listDevices = [this] { return devices; }, .devicesChanged = nullptr },
            EnvironmentSettingsView::SettingsPages {
                .openMicrophoneSettings = [this] { opened.push_back("microphone"); },
                .openAccessibilitySettings = [this] { opened.push_back("accessibility"); },
            });
        view->resize(620, 720);
        view->show();
        settle();
    }
    template<typename Widget>
    Widget* named(const char* name) const
    {
        return view->findChild<Widget*>(QString::fromUtf8(name));
    }
};

TEST_F(EnvironmentSettingsViewTest, TheSwitchesAndTextsStandAsThePaneShowsThem)
{
    makeView();
    EXPECT_EQ(named<SettingsSwitch>("settingsEnvironment_systemAudio"), view->systemAudioSwitch());
    EXPECT_EQ(named<SettingsSwitch>("settingsEnvironment_microphone"), view->microphoneSwitch());
    EXPECT_EQ(named<SettingsSwitch>("settingsEnvironment_recordsKeystrokes"), view->keystrokesSwitch());
    EXPECT_FALSE(view->systemAudioSwitch()->isChecked());
    EXPECT_FALSE(view->microphoneSwitch()->isChecked());
    EXPECT_TRUE(view->keystrokesSwitch()->isChecked());
    std::vector<std::string> texts;
    for (const QLabel* label : view->findChildren<QLabel*>()) {
        if (label->isVisibleTo(view.get()))
            texts.push_back(label->text().toStdString());
    }
    for (const char* expected : { "Sound settings", "Capture system audio by default", "Capture microphone by default", "Microphone input",
             "Input changes apply to the next recording. Check the microphone level in the recording bar.", "Keystrokes",
             "Automatically record shortcuts",
             "Kestrovane automatically records supported shortcuts during Screen, Window, and Area recordings, including Super and Ctrl combinations, "
             "arrows, and function keys. Choose whether to show them in the editor. Turn this off to stop recording shortcuts. Plain typing and "
             "keystrokes from device recordings are not retained. Shortcut data stays in your local project and is not uploaded by Kestrovane." }) {
        EXPECT_NE(std::find(texts.begin(), texts.end(), expected), texts.end()) << expected;
    }
    EXPECT_EQ(std::find(texts.begin(), texts.end(), EnvironmentSettingsView::microphoneUnsupportedNote), texts.end());
    EXPECT_EQ(view->microphoneNote(), nullptr);
    EXPECT_EQ(view->accessibilityNote(), nullptr);
}

TEST_F(EnvironmentSettingsViewTest, TheSpinnerShowsAndTheSwitchIsDisabledExactlyWhileTheRequestWaits)
{
    makeView();
    QTest::mouseClick(view->microphoneSwitch(), Qt::LeftButton);
    EXPECT_FALSE(view->microphoneSwitch()->isChecked()) << "the switch keeps showing the old value";
    EXPECT_FALSE(view->microphoneSwitch()->isEnabled());
    EXPECT_TRUE(view->microphoneSpinner()->isVisibleTo(view.get()));
    QTest::mouseClick(view->microphoneSwitch(), Qt::LeftButton);
    EXPECT_EQ(recorder.requests.size(), 1u);

    preferences->set("capturesSystemAudio", true);
    settle();
    EXPECT_TRUE(view->systemAudioSwitch()->isChecked()) << "a change elsewhere shows at once";
    EXPECT_FALSE(view->microphoneSwitch()->isEnabled()) << "and the request still waits";

    microphone = DeviceAccess::denied;
    recorder.answer(Result::denied);
    settle();
    EXPECT_TRUE(view->microphoneSwitch()->isEnabled());
    EXPECT_FALSE(view->microphoneSpinner()->isVisibleTo(view.get()));
    EXPECT_FALSE(view->microphoneSwitch()->isChecked());
    ASSERT_NE(view->microphoneNote(), nullptr);
    EXPECT_EQ(view->microphoneNote()->messageLabel()->text(), "Allow microphone access in Settings to record voice audio.");
    auto* open = named<QAbstractButton>("settingsEnvironment_openMicrophoneSettings");
    ASSERT_NE(open, nullptr);
    EXPECT_EQ(open->text(), "Open Settings");
    QTest::mouseClick(open, Qt::LeftButton);
    EXPECT_EQ(opened, (std::vector<std::string> { "microphone" }));
}

TEST_F(EnvironmentSettingsViewTest, TheAccessibilityNoteFollowsTheKeystrokeSwitch)
{
    inputEvents = false;
    makeView();
    ASSERT_NE(view->accessibilityNote(), nullptr);
    EXPECT_EQ(view->accessibilityNote()->messageLabel()->text(), "Allow Accessibility access in Settings to record shortcuts.");
    QTest::mouseClick(named<QAbstractButton>("settingsEnvironment_openAccessibilitySettings"), Qt::LeftButton);
    EXPECT_EQ(opened, (std::vector<std::string> { "accessibility" }));

    QTest::mouseClick(view->keystrokesSwitch(), Qt::LeftButton);
    EXPECT_EQ(view->accessibilityNote(), nullptr) << "off: nothing to tell although the input layer is still missing";
    EXPECT_EQ(preferences->boolValue("recording.keystrokes.enabled"), false);
    EXPECT_EQ(recorder.keystrokeAssignments, (std::vector<bool> { false }));
}

TEST_F(EnvironmentSettingsViewTest, TheRecordingBarIsKeptOnTheRecordedScreenOnlyWhenThePersonSwitchesItOn)
{
    makeView();
    auto* toggle = named<SettingsSwitch>("settingsEnvironment_keepsRecordingBarVisible");
    ASSERT_NE(toggle, nullptr);
    EXPECT_EQ(toggle, view->recordingBarSwitch());
    EXPECT_FALSE(toggle->isChecked()) << "off by default";
    std::vector<std::string> texts;
    for (const QLabel* label : view->findChildren<QLabel*>())
        texts.push_back(label->text().toStdString());
    for (const char* expected : { "Recording bar", "Keep the recording bar on the recorded screen",
             "Where the desktop cannot leave Kestrovane\u2019s windows out of a recording (a Wayland desktop with one screen), the recording bar goes "
             "away while you record, and the countdown says how to stop. Keep it on the screen to have it in the recording too." })
        EXPECT_NE(std::find(texts.begin(), texts.end(), expected), texts.end()) << expected;
    QTest::mouseClick(toggle, Qt::LeftButton);
    EXPECT_TRUE(toggle->isChecked());
    EXPECT_EQ(preferences->boolValue("recording.bar.keptVisible"), true);
    QTest::mouseClick(toggle, Qt::LeftButton);
    EXPECT_EQ(preferences->boolValue("recording.bar.keptVisible"), false);
    // Stored elsewhere, it shows at once.
    preferences->set("recording.bar.keptVisible", true);
    settle();
    EXPECT_TRUE(toggle->isChecked());
}

TEST_F(EnvironmentSettingsViewTest, ClosingThePaneDuringARequestStillStoresItsOutcome)
{
    makeView();
    QTest::mouseClick(view->microphoneSwitch(), Qt::LeftButton);
    view.reset();
    model.reset();
    recorder.answer(Result::granted);
    settle();
    EXPECT_EQ(preferences->boolValue("capturesMicrophone"), true);
    EXPECT_TRUE(recorder.capturesMicrophone.get());
}

TEST_F(EnvironmentSettingsViewTest, AnUnpluggedMicrophoneShowsAsUnavailableAndStaysChosen)
{
    const std::string chosen = "<b>gone</b> & \"mic\"";
    preferences->set("recording.microphone.deviceUniqueID", chosen);
    makeView();
    auto* options = named<MicrophoneInputOptions>("microphone_input_picker");
    ASSERT_NE(options, nullptr);
    EXPECT_EQ(options->text(), "Selected microphone unavailable");
    EXPECT_EQ(preferences->stringValue("recording.microphone.deviceUniqueID"), chosen);

    const auto shots = screenshotFolder();
    std::filesystem::create_directories(shots);
    inputEvents = false;
    microphone = DeviceAccess::denied;
    model->refreshStoredState();
    settle();
    hostOnDarkBackground(*view);
    QCoreApplication::processEvents();
    EXPECT_TRUE(view->grab().save(QString::fromStdString((shots / "settings-default-audio.png").string())));
}

}
}
