#include "app/ui/settings/SettingsView.h"

#include "app/ui/kit/tests/KitTestApplication.h"

#include <QLabel>
#include <QScrollArea>
#include <QTabBar>

#include <gtest/gtest.h>

#include <vector>

namespace kestrovane::test {
namespace {

using SettingsViewTest = KitTest;

TEST_F(SettingsViewTest, TheCaptionsTabShowsItsPaneInTheScrollingArea)
{
    std::vector<SettingsView::Tab> made;
    SettingsView view([&made](SettingsView::Tab tab) {
        made.push_back(tab);
        auto* pane = new QLabel("captions pane");
        pane->setObjectName("madePane");
        return pane;
    });
    EXPECT_EQ(SettingsView::tabName(SettingsView::Tab::transcription), "transcription");
    EXPECT_EQ(SettingsView::tabName(SettingsView::Tab::shortcuts), "shortcuts");
    EXPECT_EQ(SettingsView::tabName(SettingsView::Tab::automation), "automation");
    ASSERT_EQ(view.tabs()->count(), 3);
    EXPECT_EQ(view.tabs()->tabText(0).toStdString(), "Shortcuts");
    EXPECT_EQ(view.tabs()->tabData(0).toString().toStdString(), "shortcuts");
    EXPECT_EQ(view.tabs()->tabText(1).toStdString(), "Captions");
    EXPECT_EQ(view.tabs()->tabData(1).toString().toStdString(), "transcription");
    EXPECT_EQ(view.tabs()->tabText(2).toStdString(), "Automation");
    EXPECT_EQ(view.tabs()->tabData(2).toString().toStdString(), "automation");
    EXPECT_EQ(view.selectedTab(), SettingsView::Tab::transcription);
    EXPECT_EQ(view.tabs()->currentIndex(), 1);
    EXPECT_EQ(made, (std::vector<SettingsView::Tab> { SettingsView::Tab::transcription }));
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
    view.tabs()->setCurrentIndex(0);
    EXPECT_EQ(view.selectedTab(), SettingsView::Tab::shortcuts);
    ASSERT_TRUE(qobject_cast<QLabel*>(view.pane()));
    EXPECT_EQ(qobject_cast<QLabel*>(view.pane())->text().toStdString(), "shortcuts");
    view.select(SettingsView::Tab::transcription);
    EXPECT_EQ(view.tabs()->currentIndex(), 1);
    EXPECT_EQ(made, (std::vector<SettingsView::Tab> { SettingsView::Tab::transcription, SettingsView::Tab::shortcuts, SettingsView::Tab::transcription }));
}

}
}
