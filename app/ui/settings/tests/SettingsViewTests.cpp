#include "app/ui/settings/SettingsView.h"

#include "app/ui/kit/DesignSystem/Components/DSTitlebarHeader.h"
#include "app/ui/kit/DesignSystem/Components/SettingsPageHeader.h"
#include "app/ui/kit/DesignSystem/DSSymbol.h"
#include "app/ui/kit/tests/KitTestApplication.h"
#include "app/ui/settings/SettingsSidebarOptionButton.h"
#include "app/ui/settings/SettingsSurface.h"

#include <QLabel>
#include <QPointer>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

namespace kestrovane::test {
namespace {

using SettingsViewTest = KitTest;
using Tab = SettingsView::Tab;

QString rawValue(Tab tab)
{
    return QString::fromUtf8(SettingsView::tabName(tab).data(), static_cast<qsizetype>(SettingsView::tabName(tab).size()));
}

QWidget* namedPane(Tab tab)
{
    auto* pane = new QLabel(rawValue(tab));
    pane->setObjectName(QStringLiteral("madePane_") + rawValue(tab));
    return pane;
}

// Shown as the window shows it, at its ideal size, with its first turns done.
void showLaidOut(SettingsView& view)
{
    hostOnDarkBackground(view);
    view.resize(view.sizeHint());
    view.show();
    for (int turn = 0; turn < 3; ++turn)
        QCoreApplication::processEvents();
}

TEST_F(SettingsViewTest, TheWindowOpensOnTheGeneralTabWithItsPaneInTheScrollingArea)
{
    std::vector<Tab> made;
    SettingsView view([&made](Tab tab) {
        made.push_back(tab);
        auto* pane = new QLabel("general pane");
        pane->setObjectName("madePane");
        return pane;
    });
    const std::vector<std::pair<std::string, std::string>> tabs { { "General", "general" }, { "Default audio", "environment" }, { "Captions", "transcription" },
        { "Shortcuts", "shortcuts" }, { "Automation", "automation" }, { "Advanced", "advanced" } };
    ASSERT_EQ(SettingsView::allCases.size(), tabs.size());
    for (std::size_t index = 0; index < tabs.size(); ++index) {
        SCOPED_TRACE(tabs[index].first);
        const Tab tab = SettingsView::allCases[index];
        EXPECT_EQ(SettingsView::displayName(tab).toStdString(), tabs[index].first);
        EXPECT_EQ(SettingsView::tabName(tab), tabs[index].second);
        EXPECT_EQ(view.sidebarButton(tab)->objectName().toStdString(), "settingsSidebar_" + tabs[index].second);
        EXPECT_EQ(view.sidebarButton(tab)->isSelected(), index == 0);
    }
    EXPECT_EQ(SettingsView::tabName(Tab::transcription), "transcription");
    EXPECT_EQ(SettingsView::tabName(Tab::automation), "automation");
    EXPECT_EQ(view.selectedTab(), Tab::general);
    EXPECT_EQ(made, (std::vector<Tab> { Tab::general }));
    ASSERT_TRUE(view.pane());
    EXPECT_EQ(view.pane()->objectName().toStdString(), "madePane");
    EXPECT_TRUE(view.scrollArea()->widget()->isAncestorOf(view.pane()));
    EXPECT_EQ(view.findChild<QScrollArea*>("settings_pane"), view.scrollArea());
}

TEST_F(SettingsViewTest, SelectingTheShortcutsTabShowsItsPaneAndMarksTheTab)
{
    std::vector<Tab> made;
    SettingsView view([&made](Tab tab) {
        made.push_back(tab);
        return new QLabel(QString::fromUtf8(SettingsView::tabName(tab).data()));
    });
    QTest::mouseClick(view.findChild<QAbstractButton*>("settingsSidebar_shortcuts"), Qt::LeftButton);
    EXPECT_EQ(view.selectedTab(), Tab::shortcuts);
    ASSERT_TRUE(qobject_cast<QLabel*>(view.pane()));
    EXPECT_EQ(qobject_cast<QLabel*>(view.pane())->text().toStdString(), "shortcuts");
    view.select(Tab::transcription);
    EXPECT_TRUE(view.sidebarButton(Tab::transcription)->isSelected());
    EXPECT_FALSE(view.sidebarButton(Tab::shortcuts)->isSelected());
    EXPECT_EQ(made, (std::vector<Tab> { Tab::general, Tab::shortcuts, Tab::transcription }));
}

TEST_F(SettingsViewTest, EveryTabHasItsSymbolAndOnlyAutomationItsBadgeAndRawValuesBeyondTheSixAreNone)
{
    const std::vector<std::pair<Tab, std::string>> icons { { Tab::general, "gearshape" }, { Tab::environment, "slider.horizontal.3" },
        { Tab::transcription, "captions.bubble" }, { Tab::shortcuts, "keyboard" }, { Tab::automation, "sparkles" }, { Tab::advanced, "ellipsis.circle" } };
    for (const auto& [tab, icon] : icons) {
        SCOPED_TRACE(icon);
        EXPECT_EQ(SettingsView::icon(tab), icon);
        EXPECT_TRUE(DSSymbol::isAvailable(icon));
        EXPECT_EQ(SettingsView::tabFromRawValue(SettingsView::tabName(tab)), tab);
        EXPECT_EQ(SettingsView::pageBadge(tab), tab == Tab::automation ? std::optional(QStringLiteral("Beta")) : std::nullopt);
    }
    EXPECT_TRUE(DSSymbol::isAvailable("bubble.left.and.text.bubble.right"));
    for (const char* raw : { "", "General", "audio", "general ", "feedback", "shortcut" }) {
        SCOPED_TRACE(raw);
        EXPECT_EQ(SettingsView::tabFromRawValue(raw), std::nullopt);
    }
}

TEST_F(SettingsViewTest, TheContentSizeIsTheFittingSizeClampedOnEachAxisOnItsOwn)
{
    struct Case {
        QSize fitting;
        QSize clamped;
    };
    const std::vector<Case> cases {
        { { 100, 100 }, { 720, 520 } },
        { { 100, 600 }, { 720, 600 } },
        { { 100, 900 }, { 720, 640 } },
        { { 760, 100 }, { 760, 520 } },
        { { 760, 600 }, { 760, 600 } },
        { { 760, 900 }, { 760, 640 } },
        { { 2000, 100 }, { 820, 520 } },
        { { 2000, 600 }, { 820, 600 } },
        { { 2000, 900 }, { 820, 640 } },
        { { 720, 520 }, { 720, 520 } },
        { { 820, 640 }, { 820, 640 } },
        { { 0, -5 }, { 720, 520 } },
    };
    for (const Case& testCase : cases) {
        SCOPED_TRACE(testing::Message() << testCase.fitting.width() << " x " << testCase.fitting.height());
        EXPECT_EQ(SettingsSurface::clampedSettingsContentSize(testCase.fitting), testCase.clamped);
    }
    SettingsView view(&namedPane);
    EXPECT_EQ(SettingsSurface::clampedSettingsContentSize(view.sizeHint()), QSize(820, 580));
    EXPECT_EQ(view.minimumSize(), QSize(720, 520));
}

TEST_F(SettingsViewTest, TheSidebarStandsTheSixTabsInOrderWithTheFeedbackButtonAtItsFoot)
{
    int feedbackShown = 0;
    SettingsView view(&namedPane, Tab::shortcuts, [&feedbackShown] { ++feedbackShown; });
    showLaidOut(view);
    int previousBottom = 0;
    for (const Tab tab : SettingsView::allCases) {
        SCOPED_TRACE(SettingsView::tabName(tab));
        auto* button = view.findChild<SettingsSidebarOptionButton*>(QStringLiteral("settingsSidebar_") + rawValue(tab));
        ASSERT_TRUE(button);
        const QRect frame(button->mapTo(&view, QPoint()), button->size());
        EXPECT_GT(frame.top(), previousBottom);
        EXPECT_GE(frame.height(), 32);
        EXPECT_EQ(frame.left(), 12);
        EXPECT_EQ(frame.width(), 200 - 24);
        previousBottom = frame.bottom();
        EXPECT_EQ(button->findChild<QWidget*>("settingsSidebarBadge") != nullptr, tab == Tab::automation);
        EXPECT_EQ(button->isSelected(), tab == Tab::shortcuts);
    }
    auto* feedback = view.findChild<SettingsSidebarOptionButton*>("settingsFeedbackSupport");
    ASSERT_TRUE(feedback);
    EXPECT_EQ(feedback->toolTip().toStdString(), "Send feedback or contact support");
    const QRect feedbackFrame(feedback->mapTo(&view, QPoint()), feedback->size());
    EXPECT_GE(feedbackFrame.top() - previousBottom, 12);
    EXPECT_EQ(feedbackFrame.bottom(), view.height() - 1 - 12);
    QTest::mouseClick(feedback, Qt::LeftButton);
    EXPECT_EQ(feedbackShown, 1);
    EXPECT_EQ(view.selectedTab(), Tab::shortcuts);
    EXPECT_FALSE(feedback->isSelected());
    EXPECT_TRUE(view.sidebarButton(Tab::shortcuts)->isSelected());
}

using SteppedSettingsViewTest = SteppedKitTest;

TEST_F(SteppedSettingsViewTest, EveryTabShowsItsPaneUnderItsTitleAndOnlyAutomationHasABadgeAndASubtitle)
{
    SettingsView view(&namedPane);
    showLaidOut(view);
    for (const Tab tab : SettingsView::allCases) {
        SCOPED_TRACE(SettingsView::tabName(tab));
        QTest::mouseClick(view.sidebarButton(tab), Qt::LeftButton);
        for (int turn = 0; turn < 3; ++turn)
            QCoreApplication::processEvents();
        ASSERT_EQ(view.selectedTab(), tab);
        SettingsPageHeader* header = view.pageHeader();
        ASSERT_TRUE(header);
        EXPECT_EQ(header->titleLabel()->text(), SettingsView::displayName(tab));
        ASSERT_TRUE(view.pane());
        EXPECT_EQ(view.pane()->objectName(), QStringLiteral("madePane_") + rawValue(tab));
        const QWidget* column = view.scrollArea()->widget();
        EXPECT_EQ(header->mapTo(column, QPoint()).y(), 12);
        EXPECT_EQ(view.pane()->mapTo(column, QPoint()).y(), header->height() + 12 + 24);
        // 860 wide: 200 of sidebar, 40 each side, the column 580 between.
        EXPECT_EQ(view.scrollArea()->mapTo(&view, QPoint()).x(), 240);
        EXPECT_EQ(view.scrollArea()->width(), 580);
        driver.run(200);
        if (tab == Tab::automation) {
            ASSERT_TRUE(header->badge());
            ASSERT_TRUE(header->subtitleLabel());
            EXPECT_EQ(header->subtitleLabel()->text().toStdString(), "Let Claude Code or Codex capture, edit, and export in Kestrovane from their own sessions.");
        } else {
            EXPECT_FALSE(header->badge());
            EXPECT_FALSE(header->subtitleLabel());
        }
        saveScreenshot(view.grab().toImage(), "settings-" + std::string(SettingsView::tabName(tab)));
    }
}

TEST_F(SettingsViewTest, ALongPaneScrollsInsideTheColumnAndTheViewKeepsItsIdealSize)
{
    SettingsView view([](Tab) {
        auto* tall = new QWidget;
        tall->setMinimumSize(400, 3000);
        return tall;
    });
    showLaidOut(view);
    EXPECT_EQ(view.sizeHint(), QSize(860, 580));
    EXPECT_GT(view.scrollArea()->verticalScrollBar()->maximum(), 0);
    EXPECT_EQ(view.size(), QSize(860, 580));
    // Wider than the column's maximum: it stays 620 wide, centred in the pane.
    view.resize(1200, 700);
    QCoreApplication::processEvents();
    const QRect column(view.scrollArea()->mapTo(&view, QPoint()), view.scrollArea()->size());
    EXPECT_EQ(column.width(), SettingsView::detailMaximumWidth);
    EXPECT_EQ(column.left() - 200, 1200 - column.right() - 1);
}

TEST_F(SettingsViewTest, AReplacedPaneIsGoneBeforeTheNextOneIsMade)
{
    QPointer<QWidget> previous;
    std::vector<bool> previousGoneAtMaking;
    SettingsView view([&](Tab tab) {
        previousGoneAtMaking.push_back(previous.isNull());
        QWidget* pane = namedPane(tab);
        previous = pane;
        return pane;
    });
    view.select(Tab::shortcuts);
    view.select(Tab::advanced);
    EXPECT_EQ(previousGoneAtMaking, (std::vector<bool> { true, true, true }));
}

TEST_F(SettingsViewTest, TheKeyboardFocusFollowsTheSelectedTabAndTabSpaceReachesTheFeedbackButton)
{
    int feedbackShown = 0;
    SettingsView view(&namedPane, Tab::transcription, [&feedbackShown] { ++feedbackShown; });
    hostOnDarkBackground(view);
    view.resize(view.sizeHint());
    view.show();
    view.activateWindow();
    EXPECT_FALSE(view.sidebarButton(Tab::transcription)->hasFocus());
    QCoreApplication::processEvents();
    EXPECT_TRUE(view.sidebarButton(Tab::transcription)->hasFocus());

    QTest::mouseClick(view.sidebarButton(Tab::advanced), Qt::LeftButton);
    EXPECT_TRUE(view.sidebarButton(Tab::advanced)->hasFocus());
    view.select(Tab::environment);
    EXPECT_TRUE(view.sidebarButton(Tab::environment)->hasFocus());

    // Space on a focused tab selects it.
    QTest::keyClick(view.sidebarButton(Tab::environment), Qt::Key_Tab);
    ASSERT_TRUE(view.sidebarButton(Tab::transcription)->hasFocus());
    QTest::keyClick(view.sidebarButton(Tab::transcription), Qt::Key_Space);
    EXPECT_EQ(view.selectedTab(), Tab::transcription);

    view.sidebarButton(Tab::advanced)->setFocus(Qt::OtherFocusReason);
    QTest::keyClick(view.sidebarButton(Tab::advanced), Qt::Key_Tab);
    auto* feedback = view.findChild<QWidget*>("settingsFeedbackSupport");
    ASSERT_TRUE(feedback->hasFocus());
    QTest::keyClick(feedback, Qt::Key_Space);
    QTest::keyClick(feedback, Qt::Key_Return);
    EXPECT_EQ(feedbackShown, 2);
    EXPECT_EQ(view.selectedTab(), Tab::transcription);
    EXPECT_FALSE(view.feedbackButton()->isSelected());
}

TEST_F(SettingsViewTest, TheTitleBarAllowsSixteenPointsBeforeTheWindowIsMeasured)
{
    SettingsView view(&namedPane);
    ASSERT_TRUE(view.titlebar());
    EXPECT_EQ(view.titlebarHeight(), 0);
    EXPECT_EQ(view.titlebar()->settings().titlebarHeight, 16);
    EXPECT_EQ(view.titlebar()->settings().title.toStdString(), "Settings");
    EXPECT_EQ(view.titlebar()->settings().metrics,
        (DSWindowChromeMetrics { .topPadding = 12, .contentHeight = 28, .horizontalPadding = 12, .contentSpacing = 10, .leadingInset = 7, .titleHorizontalPadding = 100 }));
    showLaidOut(view);
    // A frameless window's content is all of it: the measured area is 0, the allowance stays.
    EXPECT_EQ(view.titlebarHeight(), 0);
    EXPECT_EQ(view.titlebar()->settings().titlebarHeight, 16);
    EXPECT_EQ(view.titlebar()->y(), 0);
}

}
}
