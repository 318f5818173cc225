#pragma once

#include "app/model/captions/CaptionCaretSnapshot.h"
#include "app/ui/editor/captions/InspectorCaptionAction.h"
#include "platform/uuid/Uuid.h"

#include <QMargins>
#include <QString>

#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace kestrovane {

// What the caption text field shows and whom it tells, as its host sees it at one moment. The host
// makes a new one on every refresh and hands it to the field's coordinator
// (CaptionTextInputCoordinator), whose callbacks always reach the newest one. Whether the field is
// enabled is read from the widget hierarchy, not passed.
struct InspectorCaptionTextInput {
    // The caption text, two-way: the field writes what was typed through `setText`.
    std::string text;
    std::function<void(const std::string&)> setText;
    // Whether the host wants the field focused, two-way: the field writes gains and losses of focus.
    bool isFocused = false;
    std::function<void(bool)> setFocused;
    // Focus is on its way to another caption's field: an unwanted focus is not given up meanwhile.
    bool isFocusHandoffPending = false;
    // The transcript's language, which picks the font's fallbacks.
    std::optional<std::string> language;
    QString identifier;
    // Clicks this far around the field keep editing.
    QMargins clickRetainOutsets;
    // Asked before the field takes focus; false refuses it.
    std::function<bool()> onSelect;
    // Commits the edited text; only the finish-input action passes its result on.
    std::function<bool()> onCommit;
    // +1 to the next caption, -1 to the previous one; true when focus moved.
    std::function<bool(int step)> onNavigate;
    // While focused: how to finish input (none once focus is gone) and whether a composition is open.
    std::function<void(std::function<bool()> finish, bool isComposing)> onCompositionHandler;
    // The caption and recognition the text belongs to; without them no caret is reported.
    std::optional<std::pair<Uuid, Uuid>> captionIdentity;
    std::function<void(const std::optional<CaptionCaretSnapshot>&)> onCaretChange;
    // Asked each time the context menu opens.
    std::function<std::vector<InspectorCaptionAction>()> captionActions;
    // Escape's handler; without one Escape commits like Return.
    std::function<void()> onCancel;
    // Whether the caption is still there when a command of an open menu is chosen.
    std::function<bool()> captionExists;
};

}
