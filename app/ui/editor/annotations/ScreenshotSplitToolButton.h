#pragma once

#include "app/ui/editor/annotations/ScreenshotToolGlyphs.h"

#include <QWidget>

#include <functional>
#include <string>

namespace kestrovane {

class DSHoverAnimation;
class DSMovementAnimator;
class EditorToolbarTooltip;
class ScreenshotSplitToolHalf;

// The two-part button of a tool with variants: a 32 × 32 pt main half that arms the tool in its current
// variant, and a 20 × 32 pt chevron half beside it that opens or closes the variants popover (the
// caller owns the popover and attaches it to the whole button). The hover fill wins over the selected
// or presented fill; the chevron turns up while the popover is open, when both tooltips stay hidden.
// Return activates a focused half; Space too only with spaceActivates, else it travels on.
class ScreenshotSplitToolButton final : public QWidget {
public:
    struct Configuration {
        ScreenshotToolIcon icon;
        bool isSelected = false;
        bool isPresented = false;
        std::string mainTooltip;
        std::string menuTooltip;
        QString mainAccessibilityLabel;
        QString mainAccessibilityIdentifier;
        QString menuAccessibilityLabel;
        QString menuAccessibilityValue;
        QString menuAccessibilityIdentifier;
        bool spaceActivates = false;
        std::function<void()> onActivate;
        std::function<void()> onToggleMenu;
    };

    static constexpr int mainWidth = 32;
    static constexpr int menuWidth = 20;
    static constexpr int height = 32;
    static constexpr int spacing = 4;
    static constexpr double cornerRadius = 8;

    explicit ScreenshotSplitToolButton(Configuration, QWidget* parent = nullptr);

    const Configuration& configuration() const { return m_configuration; }
    // The caller's state anew: selection, presentation, glyph, texts.
    void setConfiguration(Configuration);

    ScreenshotSplitToolHalf& mainHalf() const { return *m_main; }
    ScreenshotSplitToolHalf& menuHalf() const { return *m_menu; }

private:
    void apply();

    Configuration m_configuration;
    ScreenshotSplitToolHalf* m_main;
    ScreenshotSplitToolHalf* m_menu;
};

// One half of the split button: its glyph on a radius-8 plate, with hover, keyboard focus and tooltip.
class ScreenshotSplitToolHalf final : public QAbstractButton {
public:
    enum class Role { main, menu };

    ScreenshotSplitToolHalf(Role, ScreenshotSplitToolButton&);

    bool isHovering() const;
    // Filled (selected for the main half, presented for the chevron) and how far the hover fill shows.
    bool isFilled() const;
    double hoverFillOpacity() const;
    double fillOpacity() const;
    // The chevron's turn now, 0 to 180 degrees.
    double chevronRotation() const;
    QColor glyphColor() const;
    EditorToolbarTooltip& tooltip() const { return *m_tooltip; }
    void refresh();

protected:
    void paintEvent(QPaintEvent*) override;

private:
    Role m_role;
    ScreenshotSplitToolButton& m_owner;
    DSHoverAnimation* m_hover;
    DSMovementAnimator* m_turn;
    EditorToolbarTooltip* m_tooltip;
};

}
