#include "app/ui/settings/SettingsView.h"

#include "app/ui/kit/tests/KitTestApplication.h"

#include <QLabel>
#include <QScrollArea>
#include <QTabBar>

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

namespace kestrovane::test {
namespace {

using SettingsViewTest = KitTest;

TEST_F(SettingsViewTest, TheWindowOpensOnTheGeneralTabWithItsPaneInTheScrollingArea)
{
    std::vector<SettingsView::Tab> made;
    SettingsView view([&made](SettingsView::Tab tab) {
        made.push_back(tab);
        auto* pane = new QLabel("general pane");
        pane->setObjectName("madePane");
        return pane;
    });
    const std::vector<std::pair<std::string, std::string>> tabs { { "General", "general" }, { "Default audio", "environment" }, { "Captions", "transcription" },
        { "Shortcuts", "shortcuts" }, { "Automation", "automation" }, { "Advanced", "advanced" } };
    ASSERT_EQ(view.tabs()->count(), static_cast<int>(tabs.size()));
    for (int index = 0; index < view.tabs()->count(); ++index) {
        SCOPED_TRACE(tabs[static_cast<std::size_t>(index)].first);
        EXPECT_EQ(view.tabs()->tabText(index).toStdString(), tabs[static_cast<std::size_t>(index)].first);
        EXPECT_EQ(view.tabs()->tabData(index).toString().toStdString(), tabs[static_cast<std::size_t>(index)].second);
    }
    EXPECT_EQ(SettingsView::tabName(SettingsView::Tab::transcription), "transcription");
    EXPECT_EQ(SettingsView::tabName(SettingsView::Tab::automation), "automation");
    EXPECT_EQ(view.selectedTab(), SettingsView::Tab::general);
    EXPECT_EQ(view.tabs()->currentIndex(), 0);
    EXPECT_EQ(made, (std::vector<SettingsView::Tab> { SettingsView::Tab::general }));
    ASSERT_TRUE(view.pane());
    EXPECT_EQ(view.pane()->objectName().toStdString(), "madePane");
    EXPECT_TRUE(view.scrollArea()->widget()->isAncestorOf(view.pane()));
    EXPECT_EQ(view.findChild<QScrollArea*>("settings_pane"), view.scrollArea());
}

TEST_F(SettingsViewTest, SelectingTheShortcutsTabShowsItsPaneAndMarksTheTab)
{
    std::vector<SettingsView::Tab> made;
    SettingsView view([&made](SettingsView::Tab tab) {
        made.push_back(tab);
        return new QLabel(QString::fromUtf8(SettingsView::tabName(tab).data()));
    });
    view.tabs()->setCurrentIndex(3);
    EXPECT_EQ(view.selectedTab(), SettingsView::Tab::shortcuts);
    ASSERT_TRUE(qobject_cast<QLabel*>(view.pane()));
    EXPECT_EQ(qobject_cast<QLabel*>(view.pane())->text().toStdString(), "shortcuts");
    view.select(SettingsView::Tab::transcription);
    EXPECT_EQ(view.tabs()->currentIndex(), 2);
    EXPECT_EQ(made, (std::vector<SettingsView::Tab> { SettingsView::Tab::general, SettingsView::Tab::shortcuts, SettingsView::Tab::transcription }));
}

}
}
