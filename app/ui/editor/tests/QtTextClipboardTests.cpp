#include "app/ui/editor/QtTextClipboard.h"

#include <QApplication>
#include <QClipboard>
#include <QMimeData>
#include <gtest/gtest.h>

using namespace kestrovane;

TEST(QtTextClipboard, TheTextBecomesTheClipboardsOnlyContent)
{
    int argc = 1;
    char name[] = "kv_ui_editor_tests";
    char* argv[] = { name, nullptr };
    QApplication application(argc, argv);
    auto* earlier = new QMimeData;
    earlier->setHtml("<b>earlier</b>");
    earlier->setData("application/x-kestrovane-test", "bytes");
    QApplication::clipboard()->setMimeData(earlier);

    QtTextClipboard().replaceText("HelloWorld\nNext – ünïcode");

    const auto* content = QApplication::clipboard()->mimeData();
    ASSERT_TRUE(content);
    EXPECT_EQ(content->formats(), QStringList { "text/plain" });
    EXPECT_EQ(QApplication::clipboard()->text().toStdString(), "HelloWorld\nNext – ünïcode");
}
