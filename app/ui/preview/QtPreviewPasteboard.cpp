#include "app/ui/preview/QtPreviewPasteboard.h"

#include <QClipboard>
#include <QGuiApplication>

namespace kestrovane {

void QtPreviewPasteboard::clearContents()
{
    QGuiApplication::clipboard()->clear();
}

bool QtPreviewPasteboard::writeText(const std::string& text)
{
    auto* clipboard = QGuiApplication::clipboard();
    clipboard->setText(QString::fromStdString(text));
    return clipboard->ownsClipboard();
}

}
