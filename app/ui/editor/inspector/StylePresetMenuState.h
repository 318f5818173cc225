#pragma once

#include "app/model/presets/StylePresetSelection.h"
#include "app/model/presets/UserStylePreset.h"

#include <optional>
#include <string>

namespace kestrovane {

// What the style menu remembers while it is open: the line under the pointer, the saved style whose
// actions menu is open, the one being renamed with its draft, and the measured height of the list. At
// most one actions menu is open and at most one style is being renamed, never both: opening the actions
// of any style ends a rename, starting a rename closes the actions. A new menu starts with none of it.
struct StylePresetMenuState {
    static constexpr double listHeightLimit = 340;

    std::optional<StylePresetMenuOption> hoveredOption;
    std::optional<Uuid> actionMenuPresetID;
    std::optional<Uuid> renamingPresetID;
    std::string renameDraftName;
    double listContentHeight = 0;

    // The pointer entered or left a line. Leaving clears the hover only while it still names that line,
    // so a late exit of a line left earlier keeps the line entered since.
    void updateHover(const StylePresetMenuOption&, bool isOver);
    void beginRename(const UserStylePreset&);
    // The draft trimmed of white space and line breaks at both ends, which ends the rename; none when
    // that leaves nothing, and then the rename and its draft stay as they are.
    std::optional<std::string> commitRename();
    void cancelRename();
    void toggleActions(const UserStylePreset&);
    void dismissActions();
    // Before the preset is deleted: its actions menu closes and its rename ends.
    void deleteSavedPreset(const UserStylePreset&);
    // The list's fixed height: none before the first measurement, then its content's, at most 340.
    std::optional<double> listHeight() const;

    bool operator==(const StylePresetMenuState&) const = default;
};


}
