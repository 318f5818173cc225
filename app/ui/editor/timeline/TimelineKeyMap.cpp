#include "app/ui/editor/timeline/TimelineKeyMap.h"

#include "app/ui/editor/keys/EditorKeyEvent.h"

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

bool isTextInputActive(const QWidget* window) { return EditorKeyEvent::isTextInputActive(window); }

}

}
