#pragma once

#include "app/model/look/CanvasPolishPreset.h"
#include "app/model/presets/StylePresetSelection.h"
#include "app/model/presets/StylePresetSnapshot.h"
#include "app/model/presets/UserStylePreset.h"
#include "app/ui/kit/DesignSystem/Components/DSAccessible.h"
#include "app/ui/kit/DesignSystem/Components/Liquid/LiquidBinding.h"
#include "app/ui/kit/DesignSystem/DSTextFit.h"
#include "platform/signal/Connection.h"
#include "platform/signal/Signal.h"

#include <QAbstractButton>

#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace kestrovane {

class DSHoverAnimation;
class DSMovementAnimator;
class EditorLook;

using BuiltInStyleThumbnail = std::function<CanvasPolishThumbnail(CanvasPolishPreset)>;

// The thumbnail of a built-in look in the style picker and menu: clear for `original`, else the
// background its recipe puts on this editor's project.
CanvasPolishThumbnail builtInStyleThumbnail(const EditorLook&, CanvasPolishPreset);

// The row of the design tab that names the active style: its thumbnail (42 × 28), its name (shrinking
// to 0.78 of its size before it is cut) and a chevron that turns over while the menu is open, on a card
// (radius 14) drawn hovered while the pointer is over it or the menu is open. A click, or Space or
// Return while it has focus, opens or closes the menu; the row never draws the menu, its window does,
// under the row it was told of. Read as the name; its object name is "stylePreset_current".
class InspectorStylePresetPicker final : public QAbstractButton, public DSAccessible {
public:
    static constexpr double cornerRadius = 14;
    static constexpr double horizontalPadding = 10;
    static constexpr double verticalPadding = 12;
    static constexpr double spacing = 12;
    static constexpr double minimumLabelScale = 0.78;

    struct Inputs {
        LiquidBinding<std::optional<StylePresetSelection>> selection;
        LiquidBinding<bool> showMenu;
        std::function<StylePresetSnapshot()> currentSnapshot;
        std::function<std::vector<UserStylePreset>()> savedPresets;
        BuiltInStyleThumbnail builtInThumbnail;
        // Told of the row when it comes on screen (true) and when it leaves it or goes (false).
        std::function<void(QWidget*, bool)> publishAnchor;
        // Sent when the selection, the saved styles or the menu's presentation changed.
        const Signal<>* changed = nullptr;
    };

    // The name and thumbnail of the active style: a built-in look's name, a saved style's own name, or
    // "Custom" with the current look's thumbnail when none is active or the saved style is gone.
    struct Shown {
        std::string label;
        CanvasPolishThumbnail thumbnail;
    };
    static Shown shown(const std::optional<StylePresetSelection>&, const std::vector<UserStylePreset>&, const StylePresetSnapshot& current,
        const BuiltInStyleThumbnail&);

    explicit InspectorStylePresetPicker(Inputs, QWidget* parent = nullptr);
    ~InspectorStylePresetPicker() override;

    const Shown& shownNow() const { return m_shown; }
    bool isMenuShown() const;
    bool isHovering() const;
    // The label as it fits the row now.
    QString shownLabel() const;
    QFont shownLabelFont() const;
    // The width the label has between the thumbnail and the chevron.
    double labelRoom() const;
    // The chevron's turn, 0 to 1 (half a turn).
    double chevronTurn() const;
    // Reads the selection, the saved styles and the look again.
    void refresh();

    QSize sizeHint() const override;
    QAccessibleInterface* createAccessibleInterface() override;

protected:
    void paintEvent(QPaintEvent*) override;
    void showEvent(QShowEvent*) override;
    void hideEvent(QHideEvent*) override;

private:
    QRectF labelRect() const;
    // The label fitted to its room, worked out again only when the name or the room changed.
    const DSTextFit::Fitted& fittedLabel() const;

    Inputs m_inputs;
    Shown m_shown;
    DSHoverAnimation* m_hover;
    DSMovementAnimator* m_chevron;
    Connection m_changes;
    mutable std::optional<DSTextFit::Fitted> m_fitted;
    mutable int m_fittedRoom = 0;
};

}
