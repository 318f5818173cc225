// Prints the plain text of the X11 clipboard as another program sees it, then exits; exit status 2
// when the clipboard offers no text. Built with the tests, never installed.
#include <QApplication>
#include <QClipboard>
#include <QMimeData>

#include <iostream>

int main(int argc, char** argv)
{
    QApplication application(argc, argv);
    const QMimeData* content = QGuiApplication::clipboard()->mimeData();
    if (!content || !content->hasText())
        return 2;
    std::cout << content->text().toStdString() << std::flush;
    return 0;
}
