#include "app/ui/editor/QtTextClipboard.h"

#include "app/editor/EditorClipboardPayload.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QMimeData>
#include <QUrl>

namespace kestrovane {

void QtTextClipboard::replaceText(const std::string& text)
{
    auto* clipboard = QGuiApplication::clipboard();
    clipboard->clear();
    clipboard->setText(QString::fromStdString(text));
}


namespace {

QByteArray bytesOf(const std::string& data)
{
    return QByteArray(data.data(), static_cast<qsizetype>(data.size()));
}

}

void QtTextClipboard::replaceImage(const EditorClipboardPayload& payload)
{
    auto* content = new QMimeData;
    content->setData("image/png", bytesOf(payload.pngData));
    if (payload.tiffData)
        content->setData("image/tiff", bytesOf(*payload.tiffData));
    const QUrl file = QUrl::fromLocalFile(QString::fromStdString(payload.fileURL.string()));
    content->setUrls({ file });
    content->setData("x-special/gnome-copied-files", "copy\n" + file.toEncoded());
    auto* clipboard = QGuiApplication::clipboard();
    clipboard->clear();
    clipboard->setMimeData(content);
}

}
