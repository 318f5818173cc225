#include "app/ui/editor/desktop/QtTextClipboard.h"

#include "app/editor/export/clipboard/EditorClipboardPayload.h"

#include <QApplication>
#include <QClipboard>
#include <QMimeData>
#include <QUrl>
#include <gtest/gtest.h>

namespace qtTextClipboardTests {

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

    EXPECT_TRUE(QtTextClipboard().replaceText("HelloWorld\nNext – ünïcode"));

    const auto* content = QApplication::clipboard()->mimeData();
    ASSERT_TRUE(content);
    EXPECT_EQ(content->formats(), QStringList { "text/plain" });
    EXPECT_EQ(QApplication::clipboard()->text().toStdString(), "HelloWorld\nNext – ünïcode");
}

TEST(QtTextClipboard, ACopiedPictureGoesOnTheClipboardAsPngTiffAndFile)
{
    int argc = 1;
    char name[] = "kv_ui_editor_tests";
    char* argv[] = { name, nullptr };
    QApplication application(argc, argv);
    QApplication::clipboard()->setText("earlier");
    const EditorClipboardPayload payload { "/tmp/Kestrovane Clipboard/Shot 2.png", "png bytes", "tiff bytes" };

    QtTextClipboard().replaceImage(payload);

    const auto* content = QApplication::clipboard()->mimeData();
    ASSERT_TRUE(content);
    EXPECT_EQ(content->data("image/png").toStdString(), "png bytes");
    EXPECT_EQ(content->data("image/tiff").toStdString(), "tiff bytes");
    ASSERT_EQ(content->urls().size(), 1);
    EXPECT_EQ(content->urls()[0].toLocalFile().toStdString(), "/tmp/Kestrovane Clipboard/Shot 2.png");
    EXPECT_EQ(content->data("x-special/gnome-copied-files").toStdString(), "copy\nfile:///tmp/Kestrovane%20Clipboard/Shot%202.png");

    QtTextClipboard().replaceImage({ "/tmp/a.png", "png", std::nullopt });
    EXPECT_FALSE(QApplication::clipboard()->mimeData()->hasFormat("image/tiff"));
}

}
