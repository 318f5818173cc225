#include "app/ui/settings/GeneralSettingsView.h"

#include "app/state/menu/AppNotificationName.h"
#include "app/ui/kit/DesignSystem/Components/DSButton.h"
#include "app/ui/kit/DesignSystem/DSColors.h"
#include "app/ui/kit/Utilities/KestrovaneAppearance.h"
#include "app/ui/kit/tests/KitTestApplication.h"
#include "app/ui/settings/FilenameSettingsSection.h"
#include "app/ui/settings/SettingsSwitch.h"
#include "platform/defaults/UserDefaults.h"
#include "platform/paths/Paths.h"
#include "platform/exec/Clock.h"
#include "platform/exec/MainExecutor.h"
#include "platform/log/ExpectedModalAppHangScope.h"
#include "platform/log/Log.h"
#include "tests/support/ScreenshotFolder.h"
#include "tests/support/TemporaryDirectory.h"

#include <QLabel>
#include <QTest>

#include <gtest/gtest.h>

#include <deque>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

namespace kestrovane::test {
namespace {

using Permission = GeneralSettingsView::Permission;

struct ScriptedProbes {
    bool preflight = true;
    DeviceAccess microphone = DeviceAccess::granted;
    DeviceAccess camera = DeviceAccess::granted;
    bool inputEvents = true;
    bool inputWithheld = false;
    PermissionProbe probe()
    {
        return { .screenCapturePreflight = [this] { return preflight; },
            .isAccessibilityTrusted = [this] { return inputEvents; },
            .inputWithheldByDesktop = [this] { return inputWithheld; },
            .microphoneAccess = [this] { return microphone; },
            .cameraAccess = [this] { return camera; } };
    }
};

struct GeneralSettingsViewTest : KitTest {
    TemporaryDirectory folder;
    ManualClock clock { Iso8601::Instant(std::chrono::seconds(1'767'323'045)) };
    MainExecutor executor { clock };
    NotificationCenter notifications { executor };
    std::shared_ptr<UserDefaults> preferences = std::make_shared<UserDefaults>(folder / "standard.json", executor);
    std::shared_ptr<ScriptedProbes> probes = std::make_shared<ScriptedProbes>();
    ScreenRecorderControl::PermissionStatus recorder = ScreenRecorderControl::PermissionStatus::notDetermined;
    ExpectedModalAppHangScope modalScope;
    int pauses = 0;
    int resumes = 0;
    int depthDuringChooser = -1;
    std::deque<std::optional<std::filesystem::path>> chooserAnswers;
    std::vector<Permission> openedSettings;
    std::filesystem::path home = folder / "home" / "ann";
    std::unique_ptr<GeneralSettingsView> view;

    LoginItem::Configuration loginConfiguration(const std::filesystem::path& configHome) const
    {
        return { .autostartFolder = configHome / "autostart", .applicationID = "kestrovane", .program = "/opt/kestrovane/bin/kestrovane", .name = "Kestrovane" };
    }

    // Set, the desktop's dialog asks for the screen (a Wayland desktop's portal) and answers with the
    // status it leaves the recorder in.
    std::optional<ScreenRecorderControl::PermissionStatus> dialogAnswer;
    int dialogs = 0;
    std::optional<std::string> unavailableReason;

    void make(std::optional<LoginItem::Configuration> login = std::nullopt)
    {
        modalScope.pause = [this] { ++pauses; };
        modalScope.resume = [this] { ++resumes; };
        view = std::make_unique<GeneralSettingsView>(GeneralSettingsView::Services {
            .preferences = preferences,
            .probe = probes->probe(),
            .recorderPermissionStatus = [this] { return recorder; },
            .loginItem = LoginItem(login.value_or(loginConfiguration(folder / "config"))),
            .chooseFolder =
                [this](QWidget&) {
                    depthDuringChooser = modalScope.depth();
                    auto answer = chooserAnswers.front();
                    chooserAnswers.pop_front();
                    return answer;
                },
            .openSettings = [this](Permission permission) { openedSettings.push_back(permission); },
            .requestScreenCapture = dialogAnswer ? std::function<void(std::function<void()>)>([this](std::function<void()> completion) {
                ++dialogs;
                recorder = *dialogAnswer;
                executor.post(std::move(completion));
            })
                                                 : std::function<void(std::function<void()>)>(),
            .screenCaptureUnavailableReason = [this] { return unavailableReason; },
            .modalScope = &modalScope,
            .notifications = &notifications,
            .mainExecutor = &executor,
            .runInBackground = [](std::function<void()> work) { work(); },
            .homeDirectory = [this] { return home; },
            .now = [this] { return clock.wallNow(); },
        });
        view->resize(640, 900);
    }

    std::string status(Permission permission) const { return view->statusLabel(permission)->text().toStdString(); }
    bool offersSettings(Permission permission) const { return !view->openSettingsButton(permission)->isHidden(); }
};

TEST_F(GeneralSettingsViewTest, PermissionRowsFollowTheProbesAndTheRecorderAtEveryShowing)
{
    struct Case {
        const char* name;
        bool preflight;
        ScreenRecorderControl::PermissionStatus recorder;
        DeviceAccess microphone;
        DeviceAccess camera;
        bool inputEvents;
        std::vector<std::string> texts;
        std::vector<bool> buttons;
    };
    using R = ScreenRecorderControl::PermissionStatus;
    const std::vector<Case> cases {
        { "everything works", true, R::notDetermined, DeviceAccess::granted, DeviceAccess::granted, true,
            { "Allowed", "Allowed", "Allowed", "Allowed" }, { false, false, false, false } },
        { "unreadable screen the recorder granted", false, R::granted, DeviceAccess::unavailable, DeviceAccess::unavailable, false,
            { "Allowed", "Unavailable", "Unavailable", "Not allowed" }, { false, false, false, true } },
        { "recorder refused", false, R::denied, DeviceAccess::denied, DeviceAccess::denied, true,
            { "Not allowed", "Not allowed", "Not allowed", "Allowed" }, { true, true, true, false } },
        { "recorder unsure", false, R::notDetermined, DeviceAccess::granted, DeviceAccess::granted, true,
            { "Needs access", "Allowed", "Allowed", "Allowed" }, { true, false, false, false } },
    };
    make();
    view->show();
    for (const auto& entry : cases) {
        SCOPED_TRACE(entry.name);
        probes->preflight = entry.preflight;
        probes->microphone = entry.microphone;
        probes->camera = entry.camera;
        probes->inputEvents = entry.inputEvents;
        recorder = entry.recorder;
        view->hide();
        view->show();
        executor.runUntilIdle();
        for (std::size_t index = 0; index < GeneralSettingsView::allPermissions.size(); ++index) {
            const Permission permission = GeneralSettingsView::allPermissions[index];
            SCOPED_TRACE(GeneralSettingsView::title(permission));
            EXPECT_EQ(status(permission), entry.texts[index]);
            EXPECT_EQ(offersSettings(permission), entry.buttons[index]);
        }
    }
}

TEST_F(GeneralSettingsViewTest, OnAWaylandDesktopAccessibilityIsUnavailableAndOffersNoSettings)
{
    // XWayland lets the input of its own windows be followed; the desktop withholds the rest.
    probes->inputEvents = true;
    probes->inputWithheld = true;
    recorder = ScreenRecorderControl::PermissionStatus::granted;
    probes->preflight = false;
    make();
    view->show();
    executor.runUntilIdle();
    EXPECT_EQ(status(Permission::accessibility), "Unavailable");
    EXPECT_FALSE(offersSettings(Permission::accessibility));
    EXPECT_EQ(status(Permission::screenRecording), "Allowed");
}

TEST_F(GeneralSettingsViewTest, OnAWaylandDesktopARefusedShareIsToldAndAllowAsksTheDesktopAgain)
{
    using R = ScreenRecorderControl::PermissionStatus;
    // XWayland's root cannot be read: only the portal's answer counts.
    probes->preflight = false;
    probes->inputWithheld = true;
    recorder = R::denied;
    dialogAnswer = R::denied;
    make();
    view->show();
    executor.runUntilIdle();
    const auto* note = view->screenRecordingNote();
    auto* allow = view->openSettingsButton(Permission::screenRecording);
    EXPECT_EQ(status(Permission::screenRecording), "Not allowed");
    EXPECT_TRUE(note->isVisible());
    EXPECT_EQ(note->text().toStdString(), "The desktop\u2019s screen sharing was refused. Allow it to record the screen.");
    ASSERT_TRUE(allow->isVisible());
    EXPECT_EQ(allow->text(), "Allow");
    // Refused once more, and then shared.
    for (const R answer : { R::denied, R::granted }) {
        dialogAnswer = answer;
        QTest::mouseClick(allow, Qt::LeftButton);
        executor.runUntilIdle();
    }
    EXPECT_EQ(dialogs, 2);
    EXPECT_EQ(status(Permission::screenRecording), "Allowed");
    EXPECT_FALSE(note->isVisible());
    EXPECT_FALSE(allow->isVisible());
    // The desktop's dialog is what asks: no settings were opened for it.
    EXPECT_TRUE(openedSettings.empty());
}

TEST_F(GeneralSettingsViewTest, ADesktopThatCannotLetTheScreenBeCapturedSaysWhyAndOffersNothingToGrant)
{
    const std::string reason = "This desktop\u2019s xdg-desktop-portal offers no screen sharing: install xdg-desktop-portal-wlr, then reopen Kestrovane to record the screen.";
    probes->preflight = false;
    dialogAnswer = ScreenRecorderControl::PermissionStatus::granted;
    unavailableReason = reason;
    make();
    view->show();
    executor.runUntilIdle();
    EXPECT_EQ(status(Permission::screenRecording), "Unavailable");
    EXPECT_FALSE(offersSettings(Permission::screenRecording));
    EXPECT_TRUE(view->screenRecordingNote()->isVisible());
    EXPECT_EQ(view->screenRecordingNote()->text().toStdString(), reason);
    // Where it can, the note goes.
    unavailableReason.reset();
    recorder = ScreenRecorderControl::PermissionStatus::granted;
    view->hide();
    view->show();
    executor.runUntilIdle();
    EXPECT_EQ(status(Permission::screenRecording), "Allowed");
    EXPECT_FALSE(view->screenRecordingNote()->isVisible());
}

TEST_F(GeneralSettingsViewTest, CreationAsksOnlyThePreflightAndActivationRefreshesWithoutReopening)
{
    probes->preflight = false;
    recorder = ScreenRecorderControl::PermissionStatus::granted;
    make();
    executor.runUntilIdle();
    EXPECT_EQ(status(Permission::screenRecording), "Needs access") << "before a refresh the recorder is not asked";
    EXPECT_EQ(view->screenRecordingPermissionStatus().recorderStatus, ScreenRecorderControl::PermissionStatus::notDetermined);

    view->show();
    executor.runUntilIdle();
    EXPECT_EQ(status(Permission::screenRecording), "Allowed");

    probes->microphone = DeviceAccess::denied;
    executor.runUntilIdle();
    EXPECT_EQ(status(Permission::microphone), "Allowed") << "nothing probes on its own";
    notifications.post(AppNotificationName::applicationDidBecomeActive, {});
    executor.runUntilIdle();
    EXPECT_EQ(status(Permission::microphone), "Not allowed");
    ASSERT_TRUE(offersSettings(Permission::microphone));
    QTest::mouseClick(view->openSettingsButton(Permission::microphone), Qt::LeftButton);
    EXPECT_EQ(openedSettings, std::vector<Permission> { Permission::microphone });
}

TEST_F(GeneralSettingsViewTest, TheLoginSwitchWritesAndRemovesOurEntryAndGoesBackWhenItCannot)
{
    make();
    view->show();
    const auto entry = folder / "config" / "autostart" / "kestrovane.desktop";
    SettingsSwitch* toggle = view->findChild<SettingsSwitch*>("settingsGeneral_launchAtLogin");
    ASSERT_EQ(toggle, view->launchAtLoginSwitch());
    EXPECT_FALSE(toggle->isChecked());
    QTest::mouseClick(toggle, Qt::LeftButton);
    EXPECT_TRUE(toggle->isChecked());
    EXPECT_TRUE(std::filesystem::exists(entry));
    EXPECT_TRUE(LoginItem(loginConfiguration(folder / "config")).isEnabled());
    QTest::mouseClick(toggle, Qt::LeftButton);
    EXPECT_FALSE(toggle->isChecked());
    EXPECT_FALSE(std::filesystem::exists(entry));

    struct Case {
        const char* name;
        std::function<void(const std::filesystem::path& configHome)> prepare;
    };
    const std::vector<Case> cases {
        { "unwritable autostart folder", [this](const std::filesystem::path& configHome) { folder.write(std::filesystem::relative(configHome / "autostart", folder.path()), "not a folder"); } },
        { "an entry of the user's own",
            [this](const std::filesystem::path& configHome) {
                folder.write(std::filesystem::relative(configHome / "autostart" / "kestrovane.desktop", folder.path()), "[Desktop Entry]\nType=Application\nExec=mine\n");
            } },
    };
    for (const auto& failure : cases) {
        SCOPED_TRACE(failure.name);
        const auto configHome = folder / failure.name;
        failure.prepare(configHome);
        std::vector<LogRecord> lines;
        ScopedLogCapture capture([&](const LogRecord& line) {
            if (line.category == "Settings")
                lines.push_back(line);
        });
        make(loginConfiguration(configHome));
        QTest::mouseClick(view->launchAtLoginSwitch(), Qt::LeftButton);
        EXPECT_FALSE(view->launchAtLoginSwitch()->isChecked()) << "the switch shows the real state again";
        ASSERT_EQ(lines.size(), 1u);
        EXPECT_EQ(lines[0].message, "Launch at Login failed: <private>");
        EXPECT_EQ(lines[0].level, LogLevel::error);
    }
    std::ifstream own(folder / "an entry of the user's own" / "autostart" / "kestrovane.desktop");
    std::string text((std::istreambuf_iterator<char>(own)), std::istreambuf_iterator<char>());
    EXPECT_EQ(text, "[Desktop Entry]\nType=Application\nExec=mine\n") << "the user's entry is left as it was";
}

// Settings shows the folder screenshots actually go to: the home folder while the Pictures folder is
// missing, and says why; once the folder is there, the Pictures folder.
TEST_F(GeneralSettingsViewTest, WithoutAPicturesFolderTheSaveFolderIsTheHomeFolderAndSaysWhy)
{
    const auto config = folder / "user-config";
    std::filesystem::create_directories(config);
    Paths::ScopedOverrides overrides({ .home = home, .configHome = config });
    make();
    view->show();
    EXPECT_EQ(view->saveDirectory(), home);
    EXPECT_EQ(view->saveDirectoryLabel()->accessibleName().toStdString(), "~/");
    EXPECT_EQ(view->saveDirectoryLabel()->toolTip().toStdString(),
        "Screenshots are saved in your home folder \u201c~/\u201d, because your Pictures folder \u201c~/Pictures\u201d doesn\u2019t exist.");
    EXPECT_FALSE(std::filesystem::exists(home / "Pictures"));
    const auto shots = screenshotFolder();
    std::filesystem::create_directories(shots);
    KestrovaneAppearance::hostingView(view.get());
    view->setAutoFillBackground(true);
    QPalette background = view->palette();
    background.setColor(QPalette::Window, DS::Colors::toQColor(DS::Colors::resolveForDarkAppearance(DS::Colors::System::windowBackground)));
    view->setPalette(background);
    executor.runUntilIdle();
    QCoreApplication::processEvents();
    EXPECT_TRUE(view->grab().save(QString::fromStdString((shots / "settings-general-without-pictures.png").string())));

    std::filesystem::create_directories(home / "Pictures");
    view->hide();
    view->show();
    EXPECT_EQ(view->saveDirectory(), home / "Pictures");
    EXPECT_EQ(view->saveDirectoryLabel()->accessibleName().toStdString(), "~/Pictures");
    EXPECT_EQ(view->saveDirectoryLabel()->toolTip().toStdString(), "~/Pictures");
}

TEST_F(GeneralSettingsViewTest, TheFolderChooserStoresAConfirmedFolderInsideTheModalScopeAndACancelChangesNothing)
{
    preferences->set("screenshotSaveDirectory", std::int64_t(42));
    make();
    view->show();
    EXPECT_EQ(view->saveDirectoryLabel()->accessibleName().toStdString(), abbreviatedPath(view->saveDirectory(), home))
        << "a stored value of the wrong type falls back to the Desktop";

    chooserAnswers = { home / "Captures" / "2026", std::nullopt };
    QTest::mouseClick(view->findChild<DSButton*>("settingsGeneral_changeSaveDirectory"), Qt::LeftButton);
    EXPECT_EQ(depthDuringChooser, 1);
    EXPECT_EQ(pauses, 1);
    EXPECT_EQ(resumes, 1);
    EXPECT_EQ(modalScope.depth(), 0);
    EXPECT_EQ(AppPreferences::screenshotSaveDirectory(*preferences), home / "Captures" / "2026" / "") << "stored as a folder URL";
    EXPECT_EQ(view->saveDirectoryLabel()->accessibleName().toStdString(), "~/Captures/2026");

    const auto storedBefore = preferences->stringValue("screenshotSaveDirectory");
    view->chooseSaveDirectory();
    EXPECT_EQ(preferences->stringValue("screenshotSaveDirectory"), storedBefore);
    EXPECT_EQ(view->saveDirectory(), home / "Captures" / "2026");
    EXPECT_EQ(pauses, 2);
    EXPECT_EQ(resumes, 2);

    const auto shots = screenshotFolder();
    std::filesystem::create_directories(shots);
    probes->preflight = false;
    probes->camera = DeviceAccess::unavailable;
    KestrovaneAppearance::hostingView(view.get());
    view->setAutoFillBackground(true);
    QPalette background = view->palette();
    background.setColor(QPalette::Window, DS::Colors::toQColor(DS::Colors::resolveForDarkAppearance(DS::Colors::System::windowBackground)));
    view->setPalette(background);
    view->hide();
    view->show();
    executor.runUntilIdle();
    QCoreApplication::processEvents();
    EXPECT_TRUE(view->grab().save(QString::fromStdString((shots / "settings-general.png").string())));
}

TEST(AbbreviatedPathTest, OnlyTheHomeFolderAndWhatIsInsideItAreShortened)
{
    struct Case {
        const char* name;
        std::filesystem::path path;
        std::string shown;
    };
    const std::vector<Case> cases {
        { "home itself", "/home/ann", "~/" },
        { "home with a slash", "/home/ann/", "~/" },
        { "inside home", "/home/ann/Pictures/Shots", "~/Pictures/Shots" },
        { "sibling with a longer name", "/home/anna/Pictures", "/home/anna/Pictures" },
        { "outside", "/media/disk/captures", "/media/disk/captures" },
        { "newline and quotes stay plain", "/home/ann/a\n\"b\"", "~/a\n\"b\"" },
    };
    for (const auto& entry : cases) {
        SCOPED_TRACE(entry.name);
        EXPECT_EQ(abbreviatedPath(entry.path, "/home/ann"), entry.shown);
    }
}

}
}
