#include "app/ui/editor/timeline/TimelineKeyMap.h"

#include <QAbstractSpinBox>
#include <QComboBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTextEdit>
#include <QWidget>

namespace kestrovane {

namespace {

bool hasCommandModifiers(const TimelineKeyChord& chord) { return chord.command || chord.option || chord.control; }

}

namespace TimelineKeyMap {

std::optional<ZoomCommand> zoomCommand(const TimelineKeyChord& chord)
{
    if (!chord.command || chord.control || chord.option || !chord.keyCode)
        return std::nullopt;
    switch (*chord.keyCode) {
    case zeroKey:
        return ZoomCommand::fitSelection;
    case minusKey:
        return ZoomCommand::zoomOut;
    case equalsKey:
        return ZoomCommand::zoomIn;
    default:
        return std::nullopt;
    }
}

bool isDeleteChord(const TimelineKeyChord& chord)
{
    return chord.keyCode && (*chord.keyCode == deleteKey || *chord.keyCode == forwardDeleteKey) && !hasCommandModifiers(chord);
}

bool isTextInputActive(const QWidget* window)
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

}
