#include "app/ui/editor/inspector/StylePresetMenuState.h"

#include "platform/text/TextTrimming.h"

#include <algorithm>

namespace kestrovane {

void StylePresetMenuState::updateHover(const StylePresetMenuOption& option, bool isOver)
{
    if (isOver)
        hoveredOption = option;
    else if (hoveredOption == option)
        hoveredOption.reset();
}

void StylePresetMenuState::beginRename(const UserStylePreset& preset)
{
    actionMenuPresetID.reset();
    renamingPresetID = preset.id;
    renameDraftName = preset.name;
}

std::optional<std::string> StylePresetMenuState::commitRename()
{
    const std::string trimmed(trimmedWhitespaceAndNewlines(renameDraftName));
    if (trimmed.empty())
        return std::nullopt;
    renamingPresetID.reset();
    renameDraftName.clear();
    return trimmed;
}

void StylePresetMenuState::cancelRename()
{
    renamingPresetID.reset();
    renameDraftName.clear();
}

void StylePresetMenuState::toggleActions(const UserStylePreset& preset)
{
    cancelRename();
    if (actionMenuPresetID == preset.id)
        actionMenuPresetID.reset();
    else
        actionMenuPresetID = preset.id;
}

void StylePresetMenuState::dismissActions()
{
    actionMenuPresetID.reset();
}

void StylePresetMenuState::deleteSavedPreset(const UserStylePreset& preset)
{
    actionMenuPresetID.reset();
    if (renamingPresetID == preset.id)
        cancelRename();
}

std::optional<double> StylePresetMenuState::listHeight() const
{
    if (!(listContentHeight > 0))
        return std::nullopt;
    return std::min(listContentHeight, listHeightLimit);
}

}
