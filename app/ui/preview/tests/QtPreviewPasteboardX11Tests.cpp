#include "app/ui/preview/QtPreviewPasteboard.h"

#include "tests/support/Patience.h"
#include "tests/support/X11ApplicationEnvironment.h"

#include <QEventLoop>
#include <QProcess>
#include <QTimer>

#include <gtest/gtest.h>

namespace kestrovane::qtPreviewPasteboardX11Tests {

namespace {

test::X11ApplicationEnvironment* const x11
    = static_cast<test::X11ApplicationEnvironment*>(::testing::AddGlobalTestEnvironment(new test::X11ApplicationEnvironment()));

struct ReadBack {
    int exitCode = -1;
    std::string text;
};

// What another program reads from the clipboard. The event loop runs meanwhile, so that this process
// can answer the reader's request for the clipboard's content.
ReadBack readByAnotherProgram()
{
    QProcess reader;
    QEventLoop loop;
    QObject::connect(&reader, &QProcess::finished, &loop, &QEventLoop::quit);
    QTimer::singleShot(std::chrono::milliseconds(test::patience), &loop, &QEventLoop::quit);
    reader.start(KV_CLIPBOARD_TEXT_READER, {});
    loop.exec();
    if (reader.state() != QProcess::NotRunning) {
        reader.kill();
        reader.waitForFinished();
        return {};
    }
    return { reader.exitCode(), reader.readAllStandardOutput().toStdString() };
}

}

TEST(QtPreviewPasteboardX11, WrittenTextIsWhatAnotherProgramReadsAndClearingDropsIt)
{
    if (!x11->application)
        GTEST_SKIP() << "no private X server";
    QtPreviewPasteboard pasteboard;
    pasteboard.clearContents();
    const std::string text = "Invoice 42\n\nTotal: 12 € — paid";
    ASSERT_TRUE(pasteboard.writeText(text));
    const auto written = readByAnotherProgram();
    EXPECT_EQ(written.exitCode, 0);
    EXPECT_EQ(written.text, text);

    pasteboard.clearContents();
    EXPECT_EQ(readByAnotherProgram().exitCode, 2);
}

}
