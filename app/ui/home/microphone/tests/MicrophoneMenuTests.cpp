#include "app/capture/audio/MicrophoneDeviceChanges.h"
#include "app/ui/home/microphone/MicrophoneInputOptions.h"
#include "app/ui/home/microphone/MicrophoneInputPicker.h"
#include "app/ui/home/microphone/MicrophoneMenuEntries.h"
#include "app/ui/kit/tests/KitTestApplication.h"
#include "platform/defaults/UserDefaults.h"
#include "platform/exec/Clock.h"
#include "platform/exec/MainExecutor.h"
#include "tests/support/PrivateSoundServer.h"
#include "tests/support/TemporaryDirectory.h"

#include <QImage>
#include <QMenu>
#include <QToolButton>

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

namespace kestrovane {
namespace {

constexpr const char* selectionKey = "recording.microphone.deviceUniqueID";

// The menu as a person reads it: "* " before the checked entry, each text as the menu shows it.
std::vector<std::string> shown(const QMenu& menu)
{
    std::vector<std::string> texts;
    for (const QAction* action : menu.actions())
        texts.push_back((action->isChecked() ? "* " : "") + action->text().toStdString());
    return texts;
}

QAction* entry(const QMenu& menu, const std::string& text)
{
    for (QAction* action : menu.actions()) {
        if (action->text().toStdString() == text)
            return action;
    }
    return nullptr;
}

TEST(MicrophoneMenuEntries, ListTheDefaultTheUnavailableSelectionAndTheDevicesVerbatim)
{
    const std::vector<MicrophoneInputDevice> devices { { "alsa_input.usb", "USB Mic" }, { "alsa_input.pci", "Built-in" } };
    struct Case {
        const char* name;
        std::string selection;
        std::vector<MicrophoneInputDevice> devices;
        std::vector<MicrophoneMenuEntry> entries;
    };
    const std::vector<Case> cases {
        { "the system default", "", devices,
            { { "System Default", "", true }, { "USB Mic", "alsa_input.usb", false }, { "Built-in", "alsa_input.pci", false } } },
        { "a present device", "alsa_input.pci", devices,
            { { "System Default", "", false }, { "USB Mic", "alsa_input.usb", false }, { "Built-in", "alsa_input.pci", true } } },
        { "an unplugged device", "alsa_input.gone", devices,
            { { "System Default", "", false }, { "Selected microphone unavailable", "alsa_input.gone", true }, { "USB Mic", "alsa_input.usb", false },
                { "Built-in", "alsa_input.pci", false } } },
        { "a present device's identifier in another case", "ALSA_INPUT.USB", devices,
            { { "System Default", "", false }, { "Selected microphone unavailable", "ALSA_INPUT.USB", true }, { "USB Mic", "alsa_input.usb", false },
                { "Built-in", "alsa_input.pci", false } } },
        { "no devices, the default", "", {}, { { "System Default", "", true } } },
        { "no devices, a stored one", "alsa_input.usb", {},
            { { "System Default", "", false }, { "Selected microphone unavailable", "alsa_input.usb", true } } },
        { "names as given, an empty one as its identifier", "a",
            { { "a", "Rock & Roll <b>Mic</b>" }, { "b", "" } },
            { { "System Default", "", false }, { "Rock & Roll <b>Mic</b>", "a", true }, { "b", "b", false } } },
    };
    for (const Case& row : cases) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(microphoneMenuEntries(row.selection, row.devices), row.entries);
    }
}

struct MicrophoneMenus : test::KitTest {
    ManualClock clock;
    MainExecutor executor { clock };
    test::TemporaryDirectory folder;
    std::shared_ptr<UserDefaults> defaults = std::make_shared<UserDefaults>(folder.path() / "defaults.plist", executor);
};

TEST_F(MicrophoneMenus, TheOptionsShowNamesAsTheyAreAndWriteTheChoiceThroughTheBinding)
{
    std::vector<std::string> chosen;
    MicrophoneInputOptions options("alsa_input.gone", { { "a", "Rock & Roll <b>Mic</b>" }, { "b", "Built-in" } },
        [&](const std::string& identifier) { chosen.push_back(identifier); });
    EXPECT_EQ(options.objectName(), "microphone_input_picker");
    EXPECT_EQ(options.accessibleName(), "Microphone input");
    EXPECT_EQ(options.popupMode(), QToolButton::InstantPopup);
    // "&" doubled so that it shows as it is; markup stays text.
    EXPECT_EQ(shown(*options.menu()), (std::vector<std::string> { "System Default", "* Selected microphone unavailable", "Rock && Roll <b>Mic</b>", "Built-in" }));
    EXPECT_EQ(options.text(), "Selected microphone unavailable");
    entry(*options.menu(), "Rock && Roll <b>Mic</b>")->trigger();
    entry(*options.menu(), "System Default")->trigger();
    EXPECT_EQ(chosen, (std::vector<std::string> { "a", "" }));

    options.setSelection("b");
    EXPECT_EQ(shown(*options.menu()), (std::vector<std::string> { "System Default", "Rock && Roll <b>Mic</b>", "* Built-in" }));
    EXPECT_EQ(options.text(), "Built-in");
}

// The columns where two pictures of one size differ.
std::pair<int, int> differingColumns(const QImage& one, const QImage& other)
{
    int first = one.width();
    int last = -1;
    for (int y = 0; y < one.height(); ++y)
        for (int x = 0; x < one.width(); ++x)
            if (one.pixel(x, y) != other.pixel(x, y)) {
                first = std::min(first, x);
                last = std::max(last, x);
            }
    return { first, last };
}

// At the size it asks for, the button shows the whole chosen entry clear of the menu's arrow, which the
// style draws over its corner: the text's ink ends before the arrow's begins.
TEST_F(MicrophoneMenus, TheChosenEntryShowsWholeBeforeTheMenusArrow)
{
    for (const std::string selection : { "", "usb" }) {
        SCOPED_TRACE(selection.empty() ? "System Default" : "a long device name");
        MicrophoneInputOptions options(selection, { { "usb", "USB Audio Device Analog Stereo" } }, {});
        options.resize(options.sizeHint());
        const QImage withText = options.grab().toImage();
        const QString text = options.text();
        options.setText({});
        const QImage withoutText = options.grab().toImage();
        options.setText(text);
        QToolButton plain;
        plain.setToolButtonStyle(Qt::ToolButtonTextOnly);
        plain.setFont(options.font());
        plain.resize(options.size());
        const QImage frameOnly = plain.grab().toImage();
        ASSERT_EQ(withText.size(), frameOnly.size());

        const auto [textStart, textEnd] = differingColumns(withText, withoutText);
        const auto [arrowStart, arrowEnd] = differingColumns(withoutText, frameOnly);
        ASSERT_LE(textStart, textEnd) << "the text is drawn";
        ASSERT_LE(arrowStart, arrowEnd) << "the arrow is drawn";
        EXPECT_GT(textStart, 0);
        EXPECT_LT(textEnd, arrowStart) << "text to column " << textEnd << ", arrow from " << arrowStart << " of " << withText.width();
    }
}

TEST_F(MicrophoneMenus, ThePickerReadsTheStoredChoiceAndStoresTheOneMade)
{
    struct Case {
        const char* name;
        std::optional<DefaultsValue> stored;
        std::string checked;
    };
    const std::vector<Case> cases {
        { "nothing stored", std::nullopt, "* System Default" },
        { "a present device", DefaultsValue("b"), "* Built-in" },
        { "a value of another type", DefaultsValue(std::int64_t { 3 }), "* System Default" },
    };
    for (const Case& row : cases) {
        SCOPED_TRACE(row.name);
        defaults->remove(selectionKey);
        if (row.stored)
            defaults->set(selectionKey, *row.stored);
        executor.runUntilIdle();
        MicrophoneInputPicker picker({ .defaults = defaults, .listDevices = [] { return std::vector<MicrophoneInputDevice> { { "b", "Built-in" } }; } });
        const auto entries = shown(*picker.options().menu());
        EXPECT_NE(std::find(entries.begin(), entries.end(), row.checked), entries.end());
    }
    MicrophoneInputPicker picker({ .defaults = defaults, .listDevices = [] { return std::vector<MicrophoneInputDevice> { { "b", "Built-in" } }; } });
    entry(*picker.options().menu(), "Built-in")->trigger();
    EXPECT_EQ(defaults->stringValue(selectionKey), "b");
    EXPECT_EQ(picker.options().text(), "Built-in");
    // A change by another writer (the toolbar's menu) shows at once.
    defaults->set(selectionKey, DefaultsValue(""));
    executor.runUntilIdle();
    EXPECT_EQ(picker.options().text(), "System Default");
}

TEST_F(MicrophoneMenus, ThePickerReadsTheDevicesAgainOnEachChangeAndOnActivationWithoutTouchingTheChoice)
{
    defaults->set(selectionKey, DefaultsValue("usb"));
    std::vector<MicrophoneInputDevice> present { { "usb", "USB Mic" } };
    int reads = 0;
    Signal<> changed;
    auto picker = std::make_unique<MicrophoneInputPicker>(MicrophoneInputPicker::Sources {
        .defaults = defaults, .listDevices = [&] { ++reads; return present; }, .devicesChanged = &changed });
    EXPECT_EQ(reads, 1);
    EXPECT_EQ(shown(*picker->options().menu()), (std::vector<std::string> { "System Default", "* USB Mic" }));

    present.clear();
    changed.emit();
    EXPECT_EQ(shown(*picker->options().menu()), (std::vector<std::string> { "System Default", "* Selected microphone unavailable" }));
    present = { { "usb", "USB Mic" } };
    Q_EMIT application.applicationStateChanged(Qt::ApplicationActive);
    EXPECT_EQ(reads, 3);
    EXPECT_EQ(shown(*picker->options().menu()), (std::vector<std::string> { "System Default", "* USB Mic" }));
    Q_EMIT application.applicationStateChanged(Qt::ApplicationInactive);
    EXPECT_EQ(reads, 3);
    EXPECT_EQ(defaults->stringValue(selectionKey), "usb");

    picker.reset();
    changed.emit();
    Q_EMIT application.applicationStateChanged(Qt::ApplicationActive);
    EXPECT_EQ(reads, 3);
}

TEST_F(MicrophoneMenus, AMicrophonePluggedInOrOutOfTheSoundServerReachesAnOpenPicker)
{
    test::PrivateSoundServer server;
    if (!server.started()) {
        if (test::runningInCI())
            FAIL() << server.failure();
        GTEST_SKIP() << server.failure();
    }
    SystemClock systemClock;
    MainExecutor live { systemClock };
    MicrophoneDeviceChanges changes(live);
    ASSERT_TRUE(changes.isWatching());
    int announcements = 0;
    const Connection counting = changes.devicesChanged().connect([&] { ++announcements; });
    defaults->set(selectionKey, DefaultsValue("kestrovane_plugged_microphone"));
    MicrophoneInputPicker picker({ .defaults = defaults, .devicesChanged = &changes.devicesChanged() });
    const auto lists = [&](const std::string& text) {
        const auto entries = shown(*picker.options().menu());
        return std::find(entries.begin(), entries.end(), text) != entries.end();
    };
    EXPECT_TRUE(lists("* Selected microphone unavailable"));

    const auto module = server.loadModule("module-null-source", { "source_name=kestrovane_plugged_microphone",
        "description=\"Plugged & Played\"" });
    ASSERT_TRUE(module);
    EXPECT_TRUE(live.runUntil([&] { return lists("* Plugged && Played"); }, 10)) << testing::PrintToString(shown(*picker.options().menu()));
    EXPECT_FALSE(lists("* Selected microphone unavailable"));

    const int afterPlugging = announcements;
    ASSERT_TRUE(server.unloadModule(*module));
    EXPECT_TRUE(live.runUntil([&] { return lists("* Selected microphone unavailable"); }, 10));
    EXPECT_GT(announcements, afterPlugging);
    executor.runUntilIdle();
    EXPECT_EQ(defaults->stringValue(selectionKey), "kestrovane_plugged_microphone");
}

}
}
