#include "app/ui/editor/desktop/QtTextClipboard.h"
#include "tests/support/X11ApplicationEnvironment.h"

#include <QApplication>
#include <QClipboard>
#include <QMimeData>
#include <gtest/gtest.h>

namespace kestrovane::qtTextClipboardX11Tests {
namespace {

test::X11ApplicationEnvironment* const x11
    = static_cast<test::X11ApplicationEnvironment*>(::testing::AddGlobalTestEnvironment(new test::X11ApplicationEnvironment("640x480x24")));

// On a real X server the clipboard is a selection this process takes; the written text is read back
// from it before the copy counts as done.
TEST(QtTextClipboardX11, TheTextTakesTheSelectionVerbatimAndReadsBack)
{
    if (!x11->application)
        GTEST_SKIP() << x11->server->failure();
    auto* earlier = new QMimeData;
    earlier->setHtml("<b>earlier</b>");
    QApplication::clipboard()->setMimeData(earlier);

    const std::string recognised = "Price <b>12</b> &amp;\x01\ttab\nnext";
    EXPECT_TRUE(QtTextClipboard().replaceText(recognised));

    const auto* content = QApplication::clipboard()->mimeData();
    ASSERT_TRUE(content);
    EXPECT_EQ(content->formats(), QStringList { "text/plain" });
    EXPECT_EQ(QApplication::clipboard()->text().toStdString(), recognised);
    EXPECT_TRUE(QApplication::clipboard()->ownsClipboard());
}

}
}
