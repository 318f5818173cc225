// Prints what another program reads from the X11 clipboard, then exits: without an argument its
// plain text, with a MIME type the raw data of that type. Exit status 2 when the clipboard offers no
// such content. Built with the tests, never installed.
#include <QApplication>
#include <QClipboard>
#include <QMimeData>

#include <iostream>

int main(int argc, char** argv)
{
    QApplication application(argc, argv);
    const QMimeData* content = QGuiApplication::clipboard()->mimeData();
    if (argc > 1) {
        const QString type = QString::fromLocal8Bit(argv[1]);
        if (!content || !content->hasFormat(type))
            return 2;
        const QByteArray data = content->data(type);
        if (data.isEmpty())
            return 2;
        std::cout.write(data.constData(), data.size());
        std::cout.flush();
        return 0;
    }
    if (!content || !content->hasText())
        return 2;
    std::cout << content->text().toStdString() << std::flush;
    return 0;
}
