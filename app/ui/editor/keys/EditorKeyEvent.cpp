#include "app/ui/editor/keys/EditorKeyEvent.h"

#include <QGuiApplication>
#include <QKeyEvent>
#include <QString>
#include <QWidget>

namespace kestrovane {

EditorKeyEvent EditorKeyEvent::of(const QKeyEvent& event, const QWidget& receiver, double monotonicNow)
{
    return { TimelineKeyChord::of(event), charactersOfKey(event.key()), monotonicNow, receiver.window(), QGuiApplication::mouseButtons() };
}

std::string EditorKeyEvent::charactersOfKey(int qtKey)
{
    // Qt's keys without a symbol start at Key_Escape; below the space are none.
    if (qtKey < Qt::Key_Space || qtKey >= Qt::Key_Escape)
        return {};
    const char32_t symbol = static_cast<char32_t>(qtKey);
    return QString::fromUcs4(&symbol, 1).toLower().toStdString();
}

}
