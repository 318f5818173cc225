#include "app/ui/editor/captions/CaptionNativeMenu.h"
#include "app/ui/editor/captions/InspectorCaptionActionItems.h"
#include "app/ui/kit/DesignSystem/Components/DSMenu.h"
#include "app/ui/kit/DesignSystem/Components/HoverHighlight.h"
#include "app/ui/kit/DesignSystem/Components/InspectorMoreMenu.h"
#include "app/ui/kit/tests/KitTestApplication.h"

#include <QAction>
#include <QMenu>
#include <QTextEdit>
#include <QTest>

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace kestrovane::test {
namespace {

using CaptionMenusTest = KitTest;

// Three actions, the middle one disabled and the last destructive, each recording its run.
std::vector<InspectorCaptionAction> recordingActions(std::vector<std::string>& ran)
{
    const auto record = [&ran](std::string name) { return [&ran, name] { ran.push_back(name); }; };
    return {
        { "row_split", "Split at Playhead", "scissors", true, false, record("split") },
        { "row_merge", "Merge with Next", "arrow.triangle.merge", false, false, record("merge") },
        { "row_delete", "Delete Caption", "trash", true, true, record("delete") },
    };
}

std::vector<QAction*> itemsAfterLastSeparator(const QMenu& menu)
{
    std::vector<QAction*> items;
    for (QAction* action : menu.actions()) {
        if (action->isSeparator())
            items.clear();
        else
            items.push_back(action);
    }
    return items;
}

TEST_F(CaptionMenusTest, TheEllipsisMenuListsTheActionsInOrderAndDisabledOnesAreInert)
{
    std::vector<std::string> ran;
    const auto actions = recordingActions(ran);
    InspectorMoreMenu button([&actions](QMenu& menu) { InspectorCaptionActionItems::add(menu, actions); });
    const auto items = button.menu()->actions();
    ASSERT_EQ(items.size(), 3);
    const char* ids[] = { "row_split", "row_merge", "row_delete" };
    const char* titles[] = { "Split at Playhead", "Merge with Next", "Delete Caption" };
    for (int index = 0; index < 3; ++index) {
        SCOPED_TRACE(ids[index]);
        EXPECT_EQ(items[index]->objectName().toStdString(), ids[index]);
        EXPECT_EQ(items[index]->text().toStdString(), titles[index]);
        EXPECT_FALSE(items[index]->icon().isNull());
        EXPECT_EQ(items[index]->isEnabled(), index != 1);
        EXPECT_EQ(DSMenu::isDestructive(*items[index]), index == 2);
        items[index]->trigger();
    }
    EXPECT_EQ(ran, (std::vector<std::string> { "split", "delete" }));
}

TEST_F(CaptionMenusTest, TheEllipsisButtonIsASquareThatReadsItsItemsAfreshOnEachPress)
{
    int generation = 0;
    InspectorMoreMenu button([&generation](QMenu& menu) { menu.addAction(QString::number(generation)); });
    EXPECT_EQ(button.size(), QSize(28, 28));
    EXPECT_FALSE(button.icon().isNull());
    ASSERT_TRUE(button.hover());
    EXPECT_EQ(button.hover()->cornerRadius(), 8);
    generation = 1;
    button.rebuildMenu();
    ASSERT_EQ(button.menu()->actions().size(), 1);
    EXPECT_EQ(button.menu()->actions().front()->text().toStdString(), "1");
}

TEST_F(CaptionMenusTest, TheNativeMenuAddsASeparatorAndPlainItemsOnlyForActions)
{
    QTextEdit field;
    field.setPlainText("Hello there");
    std::unique_ptr<QMenu> standard(field.createStandardContextMenu());
    const auto standardCount = standard->actions().size();

    std::unique_ptr<QMenu> empty(CaptionNativeMenu::build(field, {}, [] { return true; }));
    EXPECT_EQ(empty->actions().size(), standardCount) << "no separator without actions";

    std::vector<std::string> ran;
    std::unique_ptr<QMenu> menu(CaptionNativeMenu::build(field, recordingActions(ran), [] { return true; }));
    ASSERT_EQ(menu->actions().size(), standardCount + 4);
    EXPECT_TRUE(menu->actions()[standardCount]->isSeparator());
    const auto items = itemsAfterLastSeparator(*menu);
    ASSERT_EQ(items.size(), 3u);
    for (std::size_t index = 0; index < 3; ++index) {
        SCOPED_TRACE(index);
        EXPECT_TRUE(items[index]->icon().isNull()) << "native items carry no icon";
        EXPECT_FALSE(DSMenu::isDestructive(*items[index]));
        EXPECT_EQ(items[index]->isEnabled(), index != 1);
        items[index]->trigger();
    }
    EXPECT_EQ(ran, (std::vector<std::string> { "split", "delete" }));
}

TEST_F(CaptionMenusTest, ANativeItemChosenAfterItsCaptionWentDoesNothing)
{
    QTextEdit field;
    bool exists = true;
    std::vector<std::string> ran;
    std::unique_ptr<QMenu> menu(CaptionNativeMenu::build(field, recordingActions(ran), [&exists] { return exists; }));
    const auto items = itemsAfterLastSeparator(*menu);
    ASSERT_EQ(items.size(), 3u);
    exists = false;
    EXPECT_TRUE(items[0]->isEnabled()) << "fixed when the menu was built";
    items[0]->trigger();
    EXPECT_TRUE(ran.empty());
    exists = true;
    items[0]->trigger();
    EXPECT_EQ(ran, std::vector<std::string> { "split" });
}

}
}
