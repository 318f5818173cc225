#include "app/ui/settings/AutomationSetupStatusView.h"

#include "app/ui/kit/tests/KitTestApplication.h"
#include "app/ui/kit/tests/WidgetEvents.h"

#include <QAbstractButton>
#include <QLabel>
#include <QTest>

#include <gtest/gtest.h>

namespace kestrovane::test {
namespace {

using AutomationSetupStatusViewTest = KitTest;

std::vector<std::string> shownTexts(const QWidget& view, const char* name)
{
    std::vector<std::string> found;
    for (const auto* label : view.findChildren<QLabel*>(name)) {
        if (label->isVisibleTo(&view))
            found.push_back(label->text().toStdString());
    }
    return found;
}

struct DetailsOwner {
    bool expanded = false;
    LiquidBinding<bool> binding() { return { [this] { return expanded; }, [this](bool value) { expanded = value; } }; }
};

TEST_F(AutomationSetupStatusViewTest, NothingToSayTakesNoSpaceNotEvenPadding)
{
    DetailsOwner owner;
    AutomationSetupStatusView view(owner.binding());
    view.setContent({ std::nullopt, { "Codex needs attention." }, {}, Qt::red });
    EXPECT_FALSE(view.isHidden());
    EXPECT_GT(view.sizeHint().height(), 0);
    view.setContent({});
    EXPECT_TRUE(view.isHidden());
    EXPECT_EQ(view.sizeHint().height(), 0);
    EXPECT_TRUE(view.findChildren<QLabel*>().empty());
}

TEST_F(AutomationSetupStatusViewTest, CollapsedDetailsShowOnlyTheDisclosureAndAClickShowsThemLeavingTheAttentionAlone)
{
    DetailsOwner owner;
    AutomationSetupStatusView view(owner.binding());
    const std::vector<std::string> attention { "Claude Code: the entry differs.", "Codex: couldn’t read ~/.codex/config.toml." };
    const std::vector<std::string> details { "Command: ~/.local/bin/kestrovane", "Skills: ~/.claude/skills/kestrovane/SKILL.md" };
    view.setContent({ "Set up for Claude Code.", attention, details, QColor(Qt::yellow) });
    view.resize(420, view.heightForWidth(420));
    view.show();
    EXPECT_EQ(view.objectName().toStdString(), "settingsAutomation_status");
    EXPECT_EQ(shownTexts(view, "settingsAutomation_summary"), std::vector<std::string> { "Set up for Claude Code." });
    EXPECT_EQ(shownTexts(view, "settingsAutomation_attention"), attention);
    for (const auto* label : view.findChildren<QLabel*>("settingsAutomation_attention"))
        EXPECT_EQ(label->palette().color(QPalette::WindowText), QColor(Qt::yellow));
    ASSERT_TRUE(view.disclosure());
    auto& disclosure = *view.disclosure();
    EXPECT_EQ(disclosure.objectName().toStdString(), "settingsAutomation_setupDetails");
    EXPECT_EQ(accessibleText(disclosure, QAccessible::Name).toStdString(), "Setup details");

    struct Step {
        const char* name;
        const char* symbol;
        const char* value;
        std::vector<std::string> details;
    };
    const std::vector<Step> steps {
        { "collapsed", "chevron.right", "Collapsed", {} },
        { "expanded by a click", "chevron.down", "Expanded", details },
        { "collapsed again", "chevron.right", "Collapsed", {} },
    };
    for (std::size_t index = 0; index < steps.size(); ++index) {
        const auto& step = steps[index];
        SCOPED_TRACE(step.name);
        if (index > 0)
            QTest::mouseClick(&disclosure, Qt::LeftButton, {}, QPoint(disclosure.width() - 2, disclosure.height() / 2));
        EXPECT_STREQ(view.disclosureSymbol(), step.symbol);
        EXPECT_EQ(accessibleText(disclosure, QAccessible::Value).toStdString(), step.value);
        EXPECT_EQ(owner.expanded, index == 1);
        EXPECT_EQ(shownTexts(view, "settingsAutomation_detail"), step.details);
        EXPECT_EQ(shownTexts(view, "settingsAutomation_attention"), attention);
    }

    owner.expanded = true;
    view.setContent({ std::nullopt, {}, details, QColor(Qt::yellow) });
    EXPECT_STREQ(view.disclosureSymbol(), "chevron.down") << "the owner's flag survives a new content";
    EXPECT_EQ(shownTexts(view, "settingsAutomation_detail"), details);
}

TEST_F(AutomationSetupStatusViewTest, LongPathsAndMarkupWrapAsPlainSelectableText)
{
    DetailsOwner owner;
    AutomationSetupStatusView view(owner.binding());
    const std::string path = "~/Library/Application Support/Kestrovane/AgentPlugins/<b>plugins</b>/kestrovane/&amp;/cache/very/long/path/to/"
                             "the/skill/file/SKILL.md";
    view.setContent({ std::nullopt, { path }, {}, QColor(Qt::red) });
    const auto labels = view.findChildren<QLabel*>("settingsAutomation_attention");
    ASSERT_EQ(labels.size(), 1);
    const QLabel& label = *labels[0];
    EXPECT_EQ(label.text().toStdString(), path);
    EXPECT_EQ(label.textFormat(), Qt::PlainText);
    EXPECT_TRUE(label.wordWrap());
    EXPECT_TRUE(label.sizePolicy().hasHeightForWidth()) << "its height follows the width it is given";
    EXPECT_TRUE(label.textInteractionFlags().testFlag(Qt::TextSelectableByMouse));
    const int oneLine = QFontMetrics(label.font()).height();
    EXPECT_GT(label.heightForWidth(200), 2 * oneLine) << "wrapped over several lines at a narrow width";
}

}
}
