#include "app/ui/editor/QtTextClipboard.h"

#include <QClipboard>
#include <QGuiApplication>

namespace kestrovane {

void QtTextClipboard::replaceText(const std::string& text)
{
    auto* clipboard = QGuiApplication::clipboard();
    clipboard->clear();
    clipboard->setText(QString::fromStdString(text));
}

}
