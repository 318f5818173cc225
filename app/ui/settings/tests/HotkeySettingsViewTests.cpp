#include "app/ui/settings/HotkeySettingsView.h"
#include "app/ui/settings/SettingsSidebarOptionButton.h"
#include "app/ui/settings/SettingsView.h"

#include "app/model/project/AppPreferences.h"
#include "app/state/welcome/tests/ShortcutTestValues.h"
#include "app/state/welcome/tests/WelcomeScriptedEdges.h"
#include "app/ui/kit/DesignSystem/Components/DSInlineMessage.h"
#include "app/ui/kit/DesignSystem/Components/SettingsDivider.h"
#include "app/ui/kit/DesignSystem/Components/SettingsNotice.h"
#include "app/ui/kit/DesignSystem/DSColors.h"
#include "app/ui/kit/tests/KitTestApplication.h"
#include "app/ui/kit/Utilities/KestrovaneAppearance.h"
#include "platform/defaults/DefaultsValue.h"
#include "platform/defaults/UserDefaults.h"
#include "platform/exec/Clock.h"
#include "platform/exec/MainExecutor.h"
#include "platform/input/KeyCodeMap.h"
#include "tests/support/ScreenshotFolder.h"
#include "tests/support/TemporaryDirectory.h"

#include <QAbstractButton>
#include <QKeyEvent>
#include <QLineEdit>
#include <QTest>

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace kestrovane::test {
namespace {

using Action = HotkeyManager::Action;
using Binding = HotkeyManager::Binding;
using Target = HotkeySettingsView::RecordingTarget;
using Slot = AppPreferences::HotkeySlot;

using namespace test::shortcutValues;

const std::string shiftOnlyNotice = "One or more saved shortcuts were reset because global shortcuts that use Shift or Option without "
                                    "Command, Control, or fn aren\u2019t supported. Choose a shortcut with Command, Control, or fn.";

// A key as the X server delivers it: the toolkit key, the held modifiers and the X keycode of the key's
// position.
struct Key {
    Qt::Key key;
    Qt::KeyboardModifiers modifiers;
    // The macOS virtual key code of the position; none for a key the positional table lacks.
    std::optional<std::uint32_t> position;
};

quint32 xKeycode(std::optional<std::uint32_t> position)
{
    if (!position)
        return 255;
    const auto evdev = KeyCodeMap::evdevCode(*position);
    return evdev ? *evdev + 8 : 0;
}

std::vector<std::string> texts(const std::vector<QString>& caps)
{
    std::vector<std::string> result;
    for (const auto& cap : caps)
        result.push_back(cap.toStdString());
    return result;
}

// The kit's widgets declare no meta-object of their own, so a search by type goes through the C++ type.
template<class Widget>
std::vector<Widget*> descendants(const QWidget& root)
{
    std::vector<Widget*> found;
    for (auto* child : root.findChildren<QWidget*>()) {
        if (auto* typed = dynamic_cast<Widget*>(child))
            found.push_back(typed);
    }
    return found;
}

// A widget of ours that notes the keys that reach it.
class KeyProbe final : public QWidget {
public:
    using QWidget::QWidget;
    int received = 0;

protected:
    void keyPressEvent(QKeyEvent*) override { ++received; }
    void keyReleaseEvent(QKeyEvent*) override { ++received; }
};

struct HotkeySettingsViewTest : KitTest {
    TemporaryDirectory folder;
    ManualClock clock;
    MainExecutor executor { clock };
    std::shared_ptr<UserDefaults> preferences = std::make_shared<UserDefaults>(folder / "standard.json", executor);
    std::shared_ptr<ScriptedHotkeys> hotkeys = std::make_shared<ScriptedHotkeys>();
    std::unique_ptr<HotkeySettingsView> view;

    KeyProbe* probe = nullptr;

    void make()
    {
        view = std::make_unique<HotkeySettingsView>(HotkeySettingsView::Services { .preferences = preferences, .hotkeys = hotkeys });
        probe = new KeyProbe(view.get());
    }
    void SetUp() override { make(); }

    QAbstractButton* button(Target target, const char* part) const
    {
        return view->findChild<QAbstractButton*>(HotkeySettingsView::accessibilityPrefix(target) + "_" + part);
    }
    void click(Target target) const
    {
        auto* keys = button(target, "keyAction");
        ASSERT_TRUE(keys);
        QTest::mouseClick(keys, Qt::LeftButton);
    }
    // Sent to a widget of ours; the filter sees it first, as it sees every window's. Whether it was
    // consumed before reaching the widget.
    bool send(QEvent::Type type, const Key& key, bool autoRepeat = false) const
    {
        QKeyEvent event(type, key.key, key.modifiers, xKeycode(key.position), 0, 0, {}, autoRepeat);
        const int before = probe->received;
        QCoreApplication::sendEvent(probe, &event);
        return probe->received == before;
    }
    void type(const Key& key) const
    {
        send(QEvent::KeyPress, key);
        send(QEvent::KeyRelease, key);
    }
    std::optional<std::string> shownMessage(Target target) const
    {
        auto* message = view->card(target)->messageView();
        if (!message)
            return std::nullopt;
        return message->message().toStdString();
    }
    void expectIdleWithHotkeysBack(const std::map<Action, Binding>& expected = defaultBindings) const
    {
        EXPECT_EQ(view->recording(), std::nullopt);
        EXPECT_FALSE(view->isFilteringKeys());
        ASSERT_FALSE(hotkeys->calls.empty());
        EXPECT_EQ(hotkeys->calls.back(), "resume");
        EXPECT_EQ(hotkeys->resumptions.back(), expected);
    }
};

TEST_F(HotkeySettingsViewTest, FourCardsInTableOrderWithDividersBetween)
{
    const std::vector<std::pair<Target, std::string>> expected { { Target::area, "settingsShortcuts_area" },
        { Target::toolbar, "settingsShortcuts_toolbar" }, { Target::recordingPause, "settingsShortcuts_recordingPause" },
        { Target::recordingStop, "settingsShortcuts_recordingStop" } };
    const std::vector<std::vector<std::string>> caps { { "Ctrl", "Shift", "4" }, { "Ctrl", "Shift", "5" }, { "Ctrl", "Shift", "1" },
        { "Ctrl", "Shift", "2" } };
    const std::vector<std::string> labels { "Drag to capture a region", "Show or hide the toolbar", "Pause or resume recording", "Stop recording" };
    for (std::size_t index = 0; index < expected.size(); ++index) {
        const auto& [target, prefix] = expected[index];
        SCOPED_TRACE(prefix);
        EXPECT_EQ(HotkeySettingsView::accessibilityPrefix(target).toStdString(), prefix);
        auto* card = view->card(target);
        auto* named = view->findChild<QWidget*>(QString::fromStdString(prefix + "_card"));
        ASSERT_TRUE(named);
        EXPECT_TRUE(named == card || card->isAncestorOf(named));
        EXPECT_EQ(button(target, "labelAction")->text().toStdString(), labels[index]);
        EXPECT_EQ(texts(card->keys()), caps[index]);
        EXPECT_FALSE(card->isResetOffered());
        EXPECT_EQ(view->rowMessage(target), std::nullopt);
    }
    // Three dividers, one between each two cards and none after the last.
    view->show();
    QCoreApplication::processEvents();
    const auto top = [this](const QWidget* widget) { return widget->mapTo(view.get(), QPoint()).y(); };
    auto dividers = descendants<SettingsDivider>(*view);
    ASSERT_EQ(dividers.size(), 3u);
    std::sort(dividers.begin(), dividers.end(), [&](const QWidget* a, const QWidget* b) { return top(a) < top(b); });
    for (std::size_t index = 0; index < dividers.size(); ++index) {
        SCOPED_TRACE(index);
        EXPECT_LT(top(view->card(HotkeySettingsView::allTargets[index])), top(dividers[index]));
        EXPECT_GT(top(view->card(HotkeySettingsView::allTargets[index + 1])), top(dividers[index]));
    }
    EXPECT_TRUE(descendants<SettingsNotice>(*view).empty());
}

TEST_F(HotkeySettingsViewTest, TypedShortcutsAreValidatedStoredOrRefused)
{
    struct Case {
        const char* name;
        Target target;
        std::vector<Key> keys;
        Binding stored;
        std::optional<std::string> message;
        bool stillRecording;
    };
    const std::vector<Case> cases {
        { "a letter alone", Target::area, { { Qt::Key_A, Qt::NoModifier, keyA } }, { key4, controlShift }, noModifierMessage, true },
        { "shift and option with a letter", Target::toolbar, { { Qt::Key_A, Qt::ShiftModifier | Qt::AltModifier, keyA } }, { key5, controlShift },
            shiftOrOptionMessage, true },
        { "super and shift with a digit", Target::area, { { Qt::Key_ParenLeft, Qt::MetaModifier | Qt::ShiftModifier, key9 } }, { key9, command | shift },
            std::nullopt, false },
        { "another card's shortcut", Target::area, { { Qt::Key_Percent, Qt::ControlModifier | Qt::ShiftModifier, key5 } }, { key4, controlShift },
            conflictMessage, false },
        { "escape with modifiers", Target::recordingPause, { { Qt::Key_Escape, Qt::ControlModifier | Qt::ShiftModifier, 53 } },
            { key1, controlShift }, std::nullopt, false },
        { "backspace with control", Target::recordingStop, { { Qt::Key_Backspace, Qt::ControlModifier, 51 } }, { key2, controlShift },
            blockedMessage, true },
        { "a key without a position", Target::area, { { Qt::Key_F35, Qt::ControlModifier, std::nullopt } }, { key4, controlShift },
            blockedMessage, true },
        { "a refused key then a good one", Target::toolbar,
            { { Qt::Key_J, Qt::NoModifier, keyJ }, { Qt::Key_J, Qt::ControlModifier | Qt::AltModifier, keyJ } }, { keyJ, control | option },
            std::nullopt, false },
    };
    int run = 0;
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        view.reset();
        preferences = std::make_shared<UserDefaults>(folder / ("case" + std::to_string(++run) + ".json"), executor);
        hotkeys->calls.clear();
        make();
        click(testCase.target);
        ASSERT_EQ(view->recording(), testCase.target);
        EXPECT_EQ(hotkeys->calls, (std::vector<std::string> { "suspend" }));
        for (const auto& key : testCase.keys) {
            EXPECT_TRUE(send(QEvent::KeyPress, key));
            send(QEvent::KeyRelease, key);
        }
        EXPECT_EQ(view->binding(testCase.target), testCase.stored);
        EXPECT_EQ(shownMessage(testCase.target), testCase.message);
        if (testCase.message) {
            const auto message = view->rowMessage(testCase.target);
            ASSERT_TRUE(message);
            EXPECT_EQ(message->tone, DS::Tone::danger);
            EXPECT_EQ(message->icon, "exclamationmark.circle.fill");
        }
        EXPECT_EQ(view->recording().has_value(), testCase.stillRecording);
        EXPECT_EQ(view->isFilteringKeys(), testCase.stillRecording);
        if (!testCase.stillRecording) {
            auto expected = defaultBindings;
            expected[HotkeySettingsView::action(testCase.target)] = testCase.stored;
            expectIdleWithHotkeysBack(expected);
            EXPECT_EQ(std::count(hotkeys->calls.begin(), hotkeys->calls.end(), "suspend"), 1);
        }
    }
}

TEST_F(HotkeySettingsViewTest, TheStoredDigitShortcutShowsItsCaps)
{
    click(Target::area);
    send(QEvent::KeyPress, { Qt::Key_ParenLeft, Qt::MetaModifier | Qt::ShiftModifier, key9 });
    EXPECT_EQ(texts(view->card(Target::area)->keys()), (std::vector<std::string> { "Super", "Shift", "9" }));
    EXPECT_TRUE(view->card(Target::area)->resetButton()->isEnabled());
    EXPECT_EQ(AppPreferences::hotkeyBinding(Slot::area, *preferences), (Binding { key9, 0x300 }));
}

TEST_F(HotkeySettingsViewTest, ModifiersAloneKeepRecordingAndTheirReleaseClearsTheLiveKey)
{
    click(Target::toolbar);
    EXPECT_TRUE(send(QEvent::KeyPress, { Qt::Key_Control, Qt::NoModifier, 59 }));
    EXPECT_TRUE(send(QEvent::KeyPress, { Qt::Key_Shift, Qt::ControlModifier, 56 }));
    EXPECT_EQ(texts(view->keyCapsDisplay(Target::toolbar)), (std::vector<std::string> { "Ctrl", "Shift", "\u2026" }));
    EXPECT_TRUE(send(QEvent::KeyRelease, { Qt::Key_Shift, Qt::ControlModifier | Qt::ShiftModifier, 56 }));
    EXPECT_TRUE(send(QEvent::KeyRelease, { Qt::Key_Control, Qt::ControlModifier, 59 }));
    EXPECT_EQ(view->recording(), Target::toolbar);
    EXPECT_EQ(texts(view->keyCapsDisplay(Target::toolbar)), (std::vector<std::string> { "\u2026" }));
    EXPECT_EQ(view->rowMessage(Target::toolbar), std::nullopt);
}

TEST_F(HotkeySettingsViewTest, SpaceOnAFocusedCardStartsRecordingAndItsReleaseRecordsNothing)
{
    view->show();
    auto* label = button(Target::area, "labelAction");
    label->setFocus(Qt::TabFocusReason);
    const Key space { Qt::Key_Space, Qt::NoModifier, 49 };
    QKeyEvent press(QEvent::KeyPress, space.key, space.modifiers, xKeycode(space.position), 0, 0, " ");
    QCoreApplication::sendEvent(label, &press);
    ASSERT_EQ(view->recording(), Target::area);
    EXPECT_TRUE(send(QEvent::KeyRelease, space));
    EXPECT_EQ(view->recording(), Target::area);
    EXPECT_EQ(view->rowMessage(Target::area), std::nullopt);
    EXPECT_EQ(view->binding(Target::area), (Binding { key4, controlShift }));
}

TEST_F(HotkeySettingsViewTest, RepeatedPressesOfARefusedKeyShowOneMessageAndKeepRecording)
{
    click(Target::area);
    const Key letter { Qt::Key_A, Qt::NoModifier, keyA };
    send(QEvent::KeyPress, letter);
    send(QEvent::KeyRelease, letter, true);
    send(QEvent::KeyPress, letter, true);
    send(QEvent::KeyPress, letter, true);
    EXPECT_EQ(view->recording(), Target::area);
    EXPECT_EQ(shownMessage(Target::area), noModifierMessage);
    EXPECT_EQ(descendants<DSInlineMessage>(*view->card(Target::area)).size(), 1u);
}

TEST_F(HotkeySettingsViewTest, KeysTypedWhileRecordingReachNoWidget)
{
    auto* field = new QLineEdit(view.get());
    view->show();
    field->setFocus();
    click(Target::area);
    QKeyEvent press(QEvent::KeyPress, Qt::Key_J, Qt::NoModifier, xKeycode(keyJ), 0, 0, "j");
    QCoreApplication::sendEvent(field, &press);
    EXPECT_EQ(field->text().toStdString(), "");
    EXPECT_EQ(shownMessage(Target::area), noModifierMessage);
}

TEST_F(HotkeySettingsViewTest, ClicksEndOrMoveRecordingAndTheHotkeysStaySuspendedUntilTheEnd)
{
    click(Target::area);
    click(Target::toolbar);
    EXPECT_EQ(view->recording(), Target::toolbar);
    EXPECT_TRUE(view->card(Target::toolbar)->isRecording());
    EXPECT_FALSE(view->card(Target::area)->isRecording());
    EXPECT_EQ(hotkeys->calls, (std::vector<std::string> { "suspend" }));
    click(Target::toolbar);
    EXPECT_EQ(hotkeys->calls, (std::vector<std::string> { "suspend", "resume" }));
    expectIdleWithHotkeysBack();
    // The key filter is gone: a key goes to the application again.
    EXPECT_FALSE(send(QEvent::KeyPress, { Qt::Key_A, Qt::NoModifier, keyA }));
}

TEST_F(HotkeySettingsViewTest, HidingOrDestroyingThePaneWhileRecordingRegistersTheShortcutsAgain)
{
    view->show();
    click(Target::recordingStop);
    view->hide();
    expectIdleWithHotkeysBack();
    view->show();
    click(Target::area);
    hotkeys->calls.clear();
    view.reset();
    EXPECT_EQ(hotkeys->calls, (std::vector<std::string> { "resume" }));
    EXPECT_EQ(hotkeys->resumptions.back(), defaultBindings);
    // No filter outlives the pane.
    QKeyEvent press(QEvent::KeyPress, Qt::Key_A, Qt::NoModifier, xKeycode(keyA), 0, 0, "a");
    auto* field = new QLineEdit;
    QCoreApplication::sendEvent(field, &press);
    EXPECT_EQ(field->text().toStdString(), "a");
    delete field;
}

// In the settings window: the user records a shortcut, then picks another tab. The pane's going gives
// the hot keys back with the four bindings before the next pane is made.
TEST_F(HotkeySettingsViewTest, SwitchingTabsWhileRecordingResumesTheHotkeysBeforeTheNextPaneIsMade)
{
    view.reset();
    HotkeySettingsView* pane = nullptr;
    std::vector<std::string> callsAtMaking;
    SettingsView settings(
        [&](SettingsView::Tab tab) -> QWidget* {
            callsAtMaking.push_back(hotkeys->calls.empty() ? "" : hotkeys->calls.back());
            if (tab != SettingsView::Tab::shortcuts)
                return new QWidget;
            pane = new HotkeySettingsView(HotkeySettingsView::Services { .preferences = preferences, .hotkeys = hotkeys });
            return pane;
        },
        SettingsView::Tab::shortcuts);
    settings.show();
    ASSERT_TRUE(pane);
    auto* keys = pane->findChild<QAbstractButton*>(HotkeySettingsView::accessibilityPrefix(Target::recordingPause) + "_keyAction");
    ASSERT_TRUE(keys);
    QTest::mouseClick(keys, Qt::LeftButton);
    ASSERT_EQ(pane->recording(), Target::recordingPause);
    ASSERT_EQ(hotkeys->calls.back(), "suspend");
    QTest::mouseClick(settings.findChild<QAbstractButton*>("settingsSidebar_general"), Qt::LeftButton);
    EXPECT_EQ(settings.selectedTab(), SettingsView::Tab::general);
    ASSERT_EQ(callsAtMaking.size(), 2U);
    EXPECT_EQ(callsAtMaking.back(), "resume");
    EXPECT_EQ(hotkeys->calls.back(), "resume");
    EXPECT_EQ(hotkeys->resumptions.back(), defaultBindings);
    EXPECT_EQ(hotkeys->resumptions.back().size(), 4U);
}

TEST_F(HotkeySettingsViewTest, ResetIsOfferedWhileDifferentAndRefusedWhenTheDefaultIsTaken)
{
    AppPreferences::setHotkeyBinding({ keyJ, command }, Slot::toolbar, *preferences);
    AppPreferences::setHotkeyBinding({ key5, controlShift }, Slot::area, *preferences);
    executor.runUntilIdle();
    EXPECT_TRUE(view->card(Target::toolbar)->resetButton()->isEnabled());
    EXPECT_TRUE(view->card(Target::area)->resetButton()->isEnabled());
    EXPECT_FALSE(view->card(Target::recordingPause)->resetButton()->isEnabled());

    view->resetBinding(Target::toolbar);
    EXPECT_EQ(view->binding(Target::toolbar), (Binding { keyJ, command }));
    EXPECT_EQ(shownMessage(Target::toolbar), conflictMessage);
    EXPECT_EQ(view->rowMessage(Target::toolbar)->tone, DS::Tone::danger);

    hotkeys->calls.clear();
    QTest::mouseClick(button(Target::area, "reset"), Qt::LeftButton);
    EXPECT_EQ(view->binding(Target::area), (Binding { key4, controlShift }));
    EXPECT_EQ(shownMessage(Target::toolbar), std::nullopt);
    EXPECT_FALSE(view->card(Target::area)->resetButton()->isEnabled());
    auto expected = defaultBindings;
    expected[Action::showToolbar] = { keyJ, command };
    EXPECT_EQ(hotkeys->calls, (std::vector<std::string> { "resume" }));
    EXPECT_EQ(hotkeys->resumptions.back(), expected);
}

TEST_F(HotkeySettingsViewTest, ResetDuringRecordingEndsItFirst)
{
    AppPreferences::setHotkeyBinding({ keyJ, command }, Slot::area, *preferences);
    click(Target::toolbar);
    view->resetBinding(Target::area);
    EXPECT_EQ(view->recording(), std::nullopt);
    EXPECT_FALSE(view->isFilteringKeys());
    EXPECT_EQ(view->binding(Target::area), (Binding { key4, controlShift }));
    EXPECT_EQ(hotkeys->resumptions.back(), defaultBindings);
}

TEST_F(HotkeySettingsViewTest, ShowingThePaneRepairsAShiftOnlyShortcutAndExplainsIt)
{
    AppPreferences::setHotkeyBinding({ keyJ, shift }, Slot::recordingPause, *preferences);
    view->show();
    EXPECT_EQ(view->binding(Target::recordingPause), (Binding { key1, controlShift }));
    ASSERT_TRUE(view->sectionNotice());
    EXPECT_EQ(view->sectionNotice()->toStdString(), shiftOnlyNotice);
    const auto notices = descendants<SettingsNotice>(*view);
    ASSERT_EQ(notices.size(), 1u);
    auto* notice = notices.front();
    EXPECT_EQ(notice->message()->message().toStdString(), shiftOnlyNotice);
    EXPECT_LT(notice->mapTo(view.get(), QPoint()).y(), view->card(Target::area)->mapTo(view.get(), QPoint()).y());
    EXPECT_EQ(hotkeys->calls, (std::vector<std::string> { "resume" }));
    EXPECT_EQ(hotkeys->resumptions.back(), defaultBindings);

    // The next click on a card takes the notice away.
    click(Target::area);
    EXPECT_EQ(view->sectionNotice(), std::nullopt);
    EXPECT_TRUE(descendants<SettingsNotice>(*view).empty());
}

TEST_F(HotkeySettingsViewTest, EqualShortcutsWrittenElsewhereShowTheConflictOnBothCards)
{
    view->show();
    AppPreferences::setHotkeyBinding({ keyJ, command }, Slot::area, *preferences);
    AppPreferences::setHotkeyBinding({ keyJ, command }, Slot::recordingStop, *preferences);
    executor.runUntilIdle();
    for (const Target target : { Target::area, Target::recordingStop }) {
        const auto message = view->rowMessage(target);
        ASSERT_TRUE(message);
        EXPECT_EQ(message->text.toStdString(), conflictMessage);
        EXPECT_EQ(message->tone, DS::Tone::warning);
        EXPECT_EQ(message->icon, "exclamationmark.triangle.fill");
        EXPECT_EQ(shownMessage(target), conflictMessage);
    }
    EXPECT_EQ(view->rowMessage(Target::toolbar), std::nullopt);
}

TEST_F(HotkeySettingsViewTest, StoredValuesOfTheWrongKindShowTheDefault)
{
    preferences->set("hotkey.area.keyCode", DefaultsValue(std::string("four")));
    preferences->set("hotkey.toolbar.modifiers", DefaultsValue(std::int64_t { -3 }));
    executor.runUntilIdle();
    EXPECT_EQ(view->binding(Target::area), (Binding { key4, controlShift }));
    EXPECT_EQ(view->binding(Target::toolbar), (Binding { key5, controlShift }));
    EXPECT_EQ(texts(view->card(Target::area)->keys()), (std::vector<std::string> { "Ctrl", "Shift", "4" }));
}

TEST_F(HotkeySettingsViewTest, ScreenshotsOfThePane)
{
    const auto screenshots = screenshotFolder();
    std::filesystem::create_directories(screenshots);
    const auto save = [&](const char* name) {
        QCoreApplication::processEvents();
        EXPECT_TRUE(view->grab().save(QString::fromStdString((screenshots / name).string())));
    };
    AppPreferences::setHotkeyBinding({ keyJ, shift }, Slot::toolbar, *preferences);
    KestrovaneAppearance::hostingView(view.get());
    QPalette background = view->palette();
    background.setColor(QPalette::Window, DS::Colors::toQColor(DS::Colors::resolveForDarkAppearance(DS::Colors::System::windowBackground)));
    view->setPalette(background);
    view->setAutoFillBackground(true);
    view->resize(620, 520);
    view->show();
    save("shortcuts-pane-notice.png");
    click(Target::area);
    send(QEvent::KeyPress, { Qt::Key_Control, Qt::NoModifier, 59 });
    save("shortcuts-pane-recording.png");
    send(QEvent::KeyRelease, { Qt::Key_Control, Qt::ControlModifier, 59 });
    send(QEvent::KeyPress, { Qt::Key_A, Qt::AltModifier, keyA });
    save("shortcuts-pane-refusal.png");
    click(Target::area);
    save("shortcuts-pane-idle.png");
}

}
TEST_F(HotkeySettingsViewTest, WhereTheDesktopTakesNoGlobalShortcutsThePaneSaysSoAboveTheCardsThatStillRecord)
{
    EXPECT_EQ(view->findChild<QWidget*>("settingsShortcuts_unavailable"), nullptr);
    hotkeys->reason = "This desktop doesn\u2019t let applications take global shortcuts: use the toolbar\u2019s menu or the Kestrovane icon in the tray instead.";
    make();
    view->show();
    auto* notice = dynamic_cast<SettingsNotice*>(view->findChild<QWidget*>("settingsShortcuts_unavailable"));
    ASSERT_NE(notice, nullptr);
    EXPECT_TRUE(notice->isVisible());
    EXPECT_EQ(notice->message()->message().toStdString(), *hotkeys->reason);
    view->toggleRecording(Target::area);
    EXPECT_EQ(view->recording(), Target::area);
}

}
