#include "app/ui/editor/keys/EditorKeyEvent.h"

#include <QAbstractSpinBox>
#include <QComboBox>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QString>
#include <QTextEdit>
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

bool EditorKeyEvent::isTextInputActive(const QWidget* window)
{
    const QWidget* focus = window ? window->focusWidget() : nullptr;
    if (!focus)
        return false;
    if (qobject_cast<const QLineEdit*>(focus) || qobject_cast<const QAbstractSpinBox*>(focus))
        return true;
    if (const auto* combo = qobject_cast<const QComboBox*>(focus))
        return combo->isEditable();
    if (const auto* text = qobject_cast<const QTextEdit*>(focus))
        return !text->isReadOnly();
    if (const auto* plain = qobject_cast<const QPlainTextEdit*>(focus))
        return !plain->isReadOnly();
    return false;
}

}
