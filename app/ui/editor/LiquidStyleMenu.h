#pragma once

#include "app/model/look/CanvasPolishPreset.h"
#include "app/model/presets/StylePresetSelection.h"
#include "app/model/presets/UserStylePreset.h"

#include <QPointer>
#include <QWidget>

#include <functional>
#include <optional>
#include <vector>

class QLineEdit;
class QScrollArea;

namespace kestrovane {

class LiquidMenuSurface;
class LiquidStyleMenuRow;

// The style preset menu, 240 wide on the menu surface: a list at most 340 high that scrolls, with the
// "Saved" section (only with saved presets, in their order) above "Presets" (the built-in looks
// original, clean, docs and launch), and 8 below it the row that saves the current style. A row's
// click chooses its style; the selected one carries a checkmark. A saved preset is renamed in place
// (a double click, or its rename request): Return commits the name trimmed of white space and line
// breaks, an empty result is ignored, Escape ends the rename; its delete button deletes at once.
// Escape elsewhere dismisses the menu. The menu never closes itself: its host does.
class LiquidStyleMenu final : public QWidget {
public:
    static constexpr int menuWidth = 240;
    static constexpr int listHeightLimit = 340;
    static constexpr int saveRowGap = 8;

    struct Actions {
        std::function<void(CanvasPolishPreset)> onSelectBuiltIn;
        std::function<void(const UserStylePreset&)> onSelectSaved;
        std::function<void(const UserStylePreset&, const std::string&)> onRenameSaved;
        std::function<void(const UserStylePreset&)> onDeleteSaved;
        std::function<void()> onSaveCurrent;
        std::function<void()> dismiss;
    };

    // The built-in looks the menu lists, in its order.
    static const std::vector<CanvasPolishPreset>& builtInLooks();

    LiquidStyleMenu(std::optional<StylePresetSelection> activeSelection, std::vector<UserStylePreset> savedPresets, Actions,
        QWidget* parent = nullptr);

    // The list the menu shows; a rename in progress of a preset still there goes on.
    void setSavedPresets(std::vector<UserStylePreset>);
    void setActiveSelection(std::optional<StylePresetSelection>);
    const std::vector<UserStylePreset>& savedPresets() const { return m_savedPresets; }

    void beginRename(const Uuid&);
    // None while no rename is in progress.
    QLineEdit* renameField() const { return m_renameField; }
    const std::optional<Uuid>& renamingID() const { return m_renaming; }
    QScrollArea* list() const { return m_list; }
    QRectF surfaceRect() const;

    bool eventFilter(QObject*, QEvent*) override;

protected:
    void keyPressEvent(QKeyEvent*) override;

private:
    void rebuild();
    void commitRename();
    void endRename();
    const UserStylePreset* savedPreset(const Uuid&) const;

    std::optional<StylePresetSelection> m_activeSelection;
    std::vector<UserStylePreset> m_savedPresets;
    Actions m_actions;
    std::optional<Uuid> m_renaming;
    QPointer<QLineEdit> m_renameField;
    LiquidMenuSurface* m_surface;
    QScrollArea* m_list;
    QWidget* m_rows;
};

}
