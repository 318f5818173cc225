#include "app/ui/settings/FilenameSettingsSection.h"

#include "app/model/project/ScreenshotFilenameFactory.h"
#include "app/ui/kit/DesignSystem/Components/DSTabularDigitsLabel.h"
#include "app/ui/kit/tests/KitTestApplication.h"
#include "platform/defaults/UserDefaults.h"
#include "platform/exec/Clock.h"
#include "platform/exec/MainExecutor.h"
#include "tests/support/TemporaryDirectory.h"

#include <QLineEdit>
#include <QTest>

#include <gtest/gtest.h>

#include <optional>
#include <regex>
#include <string>
#include <vector>

namespace kestrovane::test {
namespace {

using NameKind = AppPreferences::FilenameKind;

struct FilenameSettingsSectionTest : KitTest {
    TemporaryDirectory folder;
    ManualClock clock { Iso8601::Instant(std::chrono::seconds(1'767'323'045)) };
    MainExecutor executor { clock };
    std::shared_ptr<UserDefaults> preferences = std::make_shared<UserDefaults>(folder / "standard.json", executor);
    FilenameSettingsSection section { preferences, [this] { return clock.wallNow(); } };

    QLineEdit* field(NameKind kind) const { return section.findChild<QLineEdit*>(kind == NameKind::screenshot ? "settings_filename_screenshot_field" : "settings_filename_recording_field"); }
    QString suffix(NameKind kind) const
    {
        auto* label = section.findChild<DSTabularDigitsLabel*>(kind == NameKind::screenshot ? "settings_filename_screenshot_suffix" : "settings_filename_recording_suffix");
        return label ? label->text() : QString();
    }
    std::optional<std::string> stored(NameKind kind) const
    {
        return preferences->stringValue(kind == NameKind::screenshot ? "filenameName.screenshot" : "filenameName.recording");
    }
};

TEST_F(FilenameSettingsSectionTest, EveryEditIsCleanedVisiblyAndStoredTrimmed)
{
    section.show();
    const std::string longText = std::string(179, 'a') + "é" + "tail";
    struct Case {
        const char* name;
        QString input;
        QString field;
        std::optional<std::string> stored;
    };
    const std::vector<Case> cases {
        { "slash and colon", "a/b:c", "a-b-c", "a-b-c" },
        { "tab and line break", "tab\there\nnext", "tab-here-next", "tab-here-next" },
        { "control and format characters", QString::fromUtf8("a\x01" "b\u200Bc\u200Ed"), "a-b-c-d", "a-b-c-d" },
        { "joiners survive", QString::fromUtf8("👩\u200D💻 a\u200Cb"), QString::fromUtf8("👩\u200D💻 a\u200Cb"), "👩\u200D💻 a\u200Cb" },
        { "cut before a character that would cross 180 bytes", QString::fromStdString(longText), QString(179, 'a'), std::string(179, 'a') },
        { "the default base removes the key", "Kestrovane", "Kestrovane", std::nullopt },
        { "only spaces remove the key", "   ", "   ", std::nullopt },
        { "leading and trailing spaces are shown, not stored", "  holiday  ", "  holiday  ", "holiday" },
    };
    for (const NameKind kind : { NameKind::screenshot, NameKind::recording }) {
        for (const auto& entry : cases) {
            SCOPED_TRACE(std::string(FilenameNameRow::kindWord(kind)) + ": " + entry.name);
            field(kind)->selectAll();
            field(kind)->insert(entry.input);
            EXPECT_EQ(field(kind)->text(), entry.field);
            EXPECT_EQ(stored(kind), entry.stored);
        }
    }
    EXPECT_EQ(stored(NameKind::screenshot), "holiday") << "each row keeps its own key";
}

TEST_F(FilenameSettingsSectionTest, TypedTextIsCleanedKeystrokeByKeystrokeAndAnEmptiedFieldShowsThePlaceholder)
{
    section.show();
    QLineEdit* screenshots = field(NameKind::screenshot);
    screenshots->selectAll();
    QTest::keyClicks(screenshots, "my/shot");
    EXPECT_EQ(screenshots->text(), "my-shot");
    EXPECT_EQ(stored(NameKind::screenshot), "my-shot");
    screenshots->selectAll();
    QTest::keyClick(screenshots, Qt::Key_Backspace);
    EXPECT_EQ(screenshots->text(), "");
    EXPECT_EQ(screenshots->placeholderText(), "Kestrovane");
    EXPECT_EQ(stored(NameKind::screenshot), std::nullopt);

    section.hide();
    section.show();
    EXPECT_EQ(screenshots->text(), "Kestrovane") << "shown again, an absent key reads as text, not placeholder";
}

TEST_F(FilenameSettingsSectionTest, BothRowsShowOneSuffixThatStaysWhileShownAndFollowsTheNextShowing)
{
    preferences->set("filenameName.recording", std::string("  clips  "));
    section.show();
    const QString first = suffix(NameKind::screenshot);
    EXPECT_TRUE(std::regex_match(first.toStdString(), std::regex(R"(_\d{4}-\d{2}-\d{2}_\d{2}-\d{2}-\d{2})"))) << first.toStdString();
    EXPECT_EQ(first.toStdString(), ScreenshotFilenameFactory::automaticDateTimeSuffix(clock.wallNow()));
    EXPECT_EQ(suffix(NameKind::recording), first);
    EXPECT_EQ(field(NameKind::recording)->text(), "clips") << "a stored base shows trimmed";

    clock.advance(75);
    field(NameKind::screenshot)->insert("x");
    EXPECT_EQ(suffix(NameKind::screenshot), first) << "the suffix does not advance while shown";

    section.hide();
    section.show();
    EXPECT_NE(suffix(NameKind::screenshot), first);
    EXPECT_EQ(suffix(NameKind::screenshot).toStdString(), ScreenshotFilenameFactory::automaticDateTimeSuffix(clock.wallNow()));
    EXPECT_EQ(suffix(NameKind::recording), suffix(NameKind::screenshot));
}

}
}
