#include "app/ui/editor/desktop/QtTextClipboard.h"

#include "app/ui/editor/desktop/ClipboardImageMimeData.h"

#include <QClipboard>
#include <QGuiApplication>

namespace kestrovane {

// Setting replaces what was there, so a failed write leaves the earlier content; our process owns
// the selection afterwards, so reading it back answers at once.
bool QtTextClipboard::replaceText(const std::string& text)
{
    auto* clipboard = QGuiApplication::clipboard();
    const QString written = QString::fromStdString(text);
    clipboard->setText(written);
    return clipboard->text() == written;
}

void QtTextClipboard::replaceImage(const EditorClipboardPayload& payload)
{
    auto* content = ClipboardImageMimeData::make(payload);
    auto* clipboard = QGuiApplication::clipboard();
    clipboard->clear();
    clipboard->setMimeData(content);
}

}
