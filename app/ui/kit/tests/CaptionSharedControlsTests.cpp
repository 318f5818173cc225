#include "app/ui/kit/DesignSystem/Components/CaptionProgressRow.h"
#include "app/ui/kit/DesignSystem/Components/DSButton.h"
#include "app/ui/kit/DesignSystem/Components/DSTabularDigitsLabel.h"
#include "app/ui/kit/DesignSystem/Components/HoverHighlight.h"
#include "app/ui/kit/DesignSystem/Components/InspectorMoreMenu.h"
#include "app/ui/kit/DesignSystem/Components/WhisperModelPanel.h"
#include "app/ui/kit/tests/KitTestApplication.h"

#include <QCursor>
#include <QEnterEvent>
#include <QFileDialog>
#include <QLabel>
#include <QMenu>
#include <QProgressBar>
#include <QTest>

#include <gtest/gtest.h>

#include <limits>
#include <memory>
#include <optional>
#include <vector>

namespace kestrovane::test {
namespace {

using CaptionSharedControlsTest = KitTest;

TEST_F(CaptionSharedControlsTest, TheProgressRowShowsASpinnerOrAWholePercentWithABar)
{
    struct Case {
        const char* name;
        std::optional<double> fraction;
        const char* percent;
        int barValue;
    };
    const std::vector<Case> cases {
        { "unknown", std::nullopt, nullptr, 0 },
        { "none done", 0.0, "0%", 0 },
        { "a half rounds away from zero", 0.125, "13%", 125 },
        { "nearly 43", 0.4299, "43%", 430 },
        { "all done", 1.0, "100%", 1000 },
        { "beyond the end", 1.7, "100%", 1000 },
        { "below the start", -0.3, "0%", 0 },
        { "not a number", std::numeric_limits<double>::quiet_NaN(), "0%", 0 },
    };
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        CaptionProgressRow row({ "Downloading model\u2026", testCase.fraction, false, {}, {} });
        EXPECT_EQ(row.label()->text().toStdString(), "Downloading model\xE2\x80\xA6");
        EXPECT_EQ(row.label()->textFormat(), Qt::PlainText);
        if (testCase.percent) {
            ASSERT_TRUE(row.percent());
            ASSERT_TRUE(row.bar());
            EXPECT_EQ(row.percent()->text().toStdString(), testCase.percent);
            EXPECT_EQ(row.bar()->value(), testCase.barValue);
            EXPECT_EQ(row.bar()->maximum(), 1000);
            EXPECT_FALSE(row.spinner());
        } else {
            EXPECT_FALSE(row.percent());
            EXPECT_FALSE(row.bar());
            EXPECT_TRUE(row.spinner());
        }
        EXPECT_FALSE(row.cancelButton());
    }
}

TEST_F(CaptionSharedControlsTest, WithoutACancelActionTheProgressTakesTheWholeRow)
{
    QWidget window;
    auto* row = new CaptionProgressRow({ "Preparing audio\u2026", 0.5, false, {}, {} }, &window);
    row->setGeometry(0, 0, 300, 40);
    window.resize(300, 40);
    window.show();
    QCoreApplication::processEvents();
    EXPECT_EQ(row->progressStack()->geometry().width(), 300) << "no button and no gap for one";
}

TEST_F(CaptionSharedControlsTest, TheProgressRowsCancelIsDisabledWhileCancellingAndCarriesItsIdentifier)
{
    for (const bool cancelling : { false, true }) {
        SCOPED_TRACE(cancelling ? "cancelling" : "running");
        int cancels = 0;
        CaptionProgressRow row({ "Adding model\u2026", 0.5, cancelling, [&cancels] { ++cancels; }, "caption_cancel" });
        ASSERT_TRUE(row.cancelButton());
        EXPECT_EQ(row.cancelButton()->objectName().toStdString(), "caption_cancel");
        EXPECT_EQ(row.cancelButton()->text().toStdString(), "Cancel");
        EXPECT_EQ(row.cancelButton()->isEnabled(), !cancelling);
        row.show();
        QTest::mouseClick(row.cancelButton(), Qt::LeftButton);
        EXPECT_EQ(cancels, cancelling ? 0 : 1);
    }
}

TEST_F(CaptionSharedControlsTest, TheMoreMenuRunsTheItemChosen)
{
    std::vector<int> chosen;
    InspectorMoreMenu menu({ { "First", [&chosen] { chosen.push_back(1); } }, { "Second", [&chosen] { chosen.push_back(2); } } });
    ASSERT_EQ(menu.menu()->actions().size(), 2);
    EXPECT_EQ(menu.menu()->actions()[1]->text().toStdString(), "Second");
    menu.menu()->actions()[1]->trigger();
    EXPECT_EQ(chosen, std::vector<int> { 2 });
    EXPECT_FALSE(menu.icon().isNull());
}

TEST_F(CaptionSharedControlsTest, TheMoreMenusHoverEndsWhenItsMenuClosesAwayFromIt)
{
    QWidget window;
    auto* button = new InspectorMoreMenu(std::vector<InspectorMoreMenu::Item> { { "Only", [] {} } }, &window);
    button->move(40, 40);
    window.resize(200, 200);
    window.show();
    QCursor::setPos(window.mapToGlobal(QPoint(150, 150)));
    QEnterEvent enter(QPointF(4, 4), QPointF(4, 4), QPointF(4, 4));
    QCoreApplication::sendEvent(button, &enter);
    ASSERT_TRUE(button->hover()->isHovering());
    button->menu()->popup(window.mapToGlobal(QPoint(40, 70)));
    button->menu()->hide();
    EXPECT_FALSE(button->hover()->isHovering());
}

TEST_F(CaptionSharedControlsTest, TheModelPanelChoosesOneExistingBinFile)
{
    QWidget parent;
    std::unique_ptr<QFileDialog> panel(whisperModelPanel(&parent));
    panel->setParent(nullptr);
    EXPECT_EQ(panel->fileMode(), QFileDialog::ExistingFile);
    EXPECT_EQ(panel->acceptMode(), QFileDialog::AcceptOpen);
    EXPECT_EQ(panel->nameFilters(), QStringList { "*.bin" });
    EXPECT_EQ(panel->labelText(QFileDialog::Accept).toStdString(), "Use");
    EXPECT_EQ(panel->windowTitle().toStdString(), "Choose a whisper.cpp model (.bin). The file stays in its current location.");
}

}
}
