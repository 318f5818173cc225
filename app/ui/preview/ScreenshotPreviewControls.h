#pragma once

#include "app/ui/kit/DesignSystem/Components/DSAccessible.h"
#include "app/ui/kit/DesignSystem/Components/DSKeyboardFocusModifier.h"
#include "app/ui/kit/DesignSystem/Components/Liquid/LiquidControlServices.h"
#include "app/ui/kit/DesignSystem/DSAnimation.h"
#include "app/ui/kit/DesignSystem/DSMovement.h"
#include "platform/exec/MainExecutor.h"

#include <QAbstractButton>
#include <QPainterPath>
#include <QPointer>

#include <functional>
#include <optional>
#include <string>

#include <QStringList>

namespace kestrovane {

class DSMovementAnimator;
class DSPresentationEffect;
class DSSpinner;
class Localizer;
class MotionPreferences;

// What the preview card's controls draw with.
namespace PreviewControlLook {
// White at 0.96, the controls' own foreground.
inline constexpr double baseForegroundOpacity = 0.96;
// The base foreground with a further opacity on top.
QColor baseForeground(double opacity);
inline constexpr double hoveredForeground = 0.95;
inline constexpr double restingForeground = 0.72;
inline constexpr double spinnerForeground = 0.82;
inline constexpr double tooltipForeground = 0.88;
QColor hoverFill();
}

// The tooltip bubble of a preview control: one line of caption text, never shortened, on a floating
// plate of radius 10, lying in the control's window so it may reach past the control. It takes no
// click and is no element for assistive technology. It grows in from 0.9 about its anchor while it
// fades in, and shrinks away as it fades out; under reduced motion it only fades.
class PreviewTooltipBubble final : public QWidget, public DSAccessible {
public:
    static constexpr qreal radius = 10;
    static constexpr qreal horizontalPadding = 8;
    static constexpr qreal verticalPadding = 4;
    static constexpr double transitionScale = 0.9;

    PreviewTooltipBubble(QWidget& window, const MotionPreferences&);

    QString text() const { return m_text; }
    void setText(const QString&);
    // The plate's size for a text.
    static QSizeF plateSize(const QString&);
    // The plate in the window's coordinates.
    QRectF plateFrame() const;
    // Puts the plate's top-left corner there, in the window's coordinates; the anchor is the unit point
    // of the plate it grows from.
    void place(QPointF plateTopLeft, QPointF anchor);
    void present(bool shown, const std::optional<DSAnimation>&);
    bool isPresented() const { return m_presented; }
    DSPresentation presentation() const;

    QAccessibleInterface* createAccessibleInterface() override;

protected:
    void paintEvent(QPaintEvent*) override;

private:
    QMarginsF margins() const;
    void applyPresence(double);

    const MotionPreferences& m_motion;
    QString m_text;
    QPointF m_topLeft;
    QPointF m_anchor { 0.5, 0.5 };
    bool m_presented = false;
    DSPresentationEffect* m_effect;
    DSMovementAnimator* m_presence;
};

// The delayed tooltip of a preview control. Each change of the control's hover state cancels the
// pending reveal; leaving, or any change while disabled, hides the bubble with the quick fade; else
// the bubble is shown with the selection motion once the pointer has rested 0.32 s on the executor's
// clock. Disabling cancels and hides; enabling brings nothing back by itself. Hiding or destroying the
// control cancels the reveal and takes the bubble away. It belongs to its control.
class PreviewControlTooltip final : public QObject {
public:
    // Where the bubble lies: below the control from its leading or trailing edge (its top 26 points
    // below the control's top), or above its centre (its top 25 points above the control's top).
    enum class Alignment { topLeading, topTrailing, above };

    static constexpr double revealDelay = 0.32;
    static constexpr qreal belowOffset = 26;
    static constexpr qreal aboveOffset = 25;

    PreviewControlTooltip(QWidget& control, QString text, Alignment, LiquidControlServices = {});
    ~PreviewControlTooltip() override;

    const QString& text() const { return m_text; }
    void setText(const QString&);
    Alignment alignment() const { return m_alignment; }
    // The control's hover state; only a change counts.
    void setHovered(bool);
    void setDisabled(bool);

    bool showsTooltip() const { return m_showsTooltip; }
    bool isWaiting() const { return m_waiting; }
    // None before it first shows.
    PreviewTooltipBubble* bubble() const { return m_bubble; }

    bool eventFilter(QObject*, QEvent*) override;

private:
    void updateTooltip(bool hovering);
    void cancel();
    void setShowsTooltip(bool, const std::optional<DSAnimation>&);
    void placeBubble();

    QWidget& m_control;
    QString m_text;
    Alignment m_alignment;
    LiquidControlServices m_services;
    bool m_hovered = false;
    bool m_disabled = false;
    bool m_showsTooltip = false;
    bool m_waiting = false;
    MainExecutor::Scheduled m_reveal;
    QPointer<PreviewTooltipBubble> m_bubble;
};

// What the preview card's buttons share: the action on click and on Space and Return while focused and
// enabled (through the kit's focus ring at 0.62, 1.5 wide), the press style, the hit area of their
// outline, a hover flag that follows the pointer also while disabled, the delayed tooltip, and one
// accessibility element with the button's label. The object name is the accessibility identifier.
class PreviewControlButton : public QAbstractButton, public DSAccessible {
public:
    bool isHovered() const { return m_isHovered; }
    DSKeyboardFocusModifier& focus() const { return *m_focus; }
    PreviewControlTooltip& tooltip() const { return *m_tooltip; }

    QAccessibleInterface* createAccessibleInterface() override;

protected:
    struct Parts {
        DSKeyboardFocusShape focusShape;
        double pressScale = 1;
        PreviewControlTooltip::Alignment tooltipAlignment = PreviewControlTooltip::Alignment::above;
        QString tooltipText;
    };
    PreviewControlButton(std::function<void()> action, Parts, LiquidControlServices, QWidget* parent);

    const LiquidControlServices& services() const { return m_services; }
    void setHovered(bool);
    virtual void hoverChanged() {}
    virtual QPainterPath hitShape() const = 0;
    virtual QString accessibleLabel() const = 0;
    // The symbol's picture in that font and colour, kept until either changes; none for a name without
    // artwork, which leaves the slot empty.
    const QPixmap& symbol(const std::string& name, const QFont&, const QColor&);

    bool hitButton(const QPoint&) const override;
    void enterEvent(QEnterEvent*) override;
    void leaveEvent(QEvent*) override;

private:
    std::function<void()> m_action;
    LiquidControlServices m_services;
    DSKeyboardFocusModifier* m_focus;
    PreviewControlTooltip* m_tooltip;
    bool m_isHovered = false;
    QPixmap m_symbol;
    QString m_symbolKey;
};

// The labelled action tile of a card: a 21-point symbol (a spinner while loading) over its caption in a
// 56-point tile, the rounded hover fill while hovered and enabled, and a delayed bubble above it that
// names the shortcut when there is one. Disabling clears its hover flag until the pointer comes back.
class TooltipButton final : public PreviewControlButton {
public:
    static constexpr QSize tileSize { 56, 56 };
    static constexpr qreal cornerRadius = 14;
    static constexpr int symbolSide = 21;
    static constexpr int captionSpacing = 4;
    static constexpr double pressScale = 0.94;

    struct Content {
        // Shown as given.
        std::string label;
        std::string tooltip;
        std::string systemName;
        std::string testID;
        // Empty for none.
        std::string shortcut;
        bool isLoading = false;
        bool isDisabled = false;
    };

    TooltipButton(Content, std::function<void()> action, const Localizer&, LiquidControlServices = {}, QWidget* parent = nullptr);

    const Content& content() const { return m_content; }
    // The host's new values.
    void setContent(Content);
    // The tooltip alone without a shortcut, else the localized "%@ (%@)" of both.
    static std::string tooltipText(const Content&, const Localizer&);

    QColor foreground() const;
    // None while not hovered or disabled.
    std::optional<QColor> fill() const;
    DSSpinner* spinner() const { return m_spinner; }

    QSize sizeHint() const override { return tileSize; }

protected:
    QPainterPath hitShape() const override;
    QString accessibleLabel() const override;
    void hoverChanged() override;
    void paintEvent(QPaintEvent*) override;

private:
    QRectF symbolSlot() const;

    Content m_content;
    const Localizer& m_localizer;
    DSSpinner* m_spinner;
};

// The circular look the close and corner buttons share: a 22-point circle with a 12-point semibold
// symbol, its hover fill and foreground moving with the glass hover motion.
class PreviewCircleButton : public PreviewControlButton {
public:
    static constexpr int side = 22;
    static constexpr double pressScale = 0.9;

    QColor foreground() const;
    // None while the circle shows no fill.
    std::optional<QColor> fill() const;

    QSize sizeHint() const override { return { side, side }; }

protected:
    PreviewCircleButton(std::function<void()> action, PreviewControlTooltip::Alignment, QString tooltipText, LiquidControlServices, QWidget* parent);

    // Whether the fill shows while hovered.
    virtual bool fillsOnHover() const { return true; }
    // None while the spinner stands in.
    virtual std::optional<std::string> symbolName() const = 0;
    void followHover();

    QPainterPath hitShape() const override;
    void hoverChanged() override;
    void paintEvent(QPaintEvent*) override;

private:
    DSMovementAnimator* m_hover;
};

// The card's close button: "xmark", read as "Close" with the hint "Close this preview.", with the
// bubble of its shortcut from its leading edge.
class CloseButton final : public PreviewCircleButton {
public:
    CloseButton(std::function<void()> action, const Localizer&, LiquidControlServices = {}, QWidget* parent = nullptr);

protected:
    std::optional<std::string> symbolName() const override { return "xmark"; }
    QString accessibleLabel() const override;

private:
    QString m_label;
};

// A symbol button for a card's corner: a mini spinner while loading, the fill only while enabled, its
// bubble from its trailing edge unless disabled or suppressed. It keeps its hover flag while disabled,
// so the fill returns at once when it is enabled under the pointer.
class PreviewCornerIconButton final : public PreviewCircleButton {
public:
    static constexpr int spinnerDiameter = 10;

    struct Content {
        std::string systemName;
        // Shown as given.
        std::string accessibilityLabel;
        std::string helpText;
        std::string testID;
        bool isLoading = false;
        bool isDisabled = false;
        bool suppressesTooltip = false;
    };

    PreviewCornerIconButton(Content, std::function<void()> action, LiquidControlServices = {}, QWidget* parent = nullptr);

    const Content& content() const { return m_content; }
    void setContent(Content);
    DSSpinner* spinner() const { return m_spinner; }

protected:
    bool fillsOnHover() const override { return !m_content.isDisabled; }
    std::optional<std::string> symbolName() const override;
    QString accessibleLabel() const override;

private:
    Content m_content;
    DSSpinner* m_spinner;
};

// Makes a card one element for assistive technology: while active, its label and the named actions
// "Edit", "Save", "Close", then "Copy" when it offers copying and "Copy text" when it also has that
// action, each localized and calling its closure; while inactive, the card and all in it are hidden.
// Attach it before the card is first shown; it belongs to the card.
class PreviewCardAccessibilityActions final : public QObject {
public:
    struct Content {
        // Shown as given.
        std::string label;
        bool isActive = false;
        bool includesCopy = false;
        // None leaves "Copy text" out.
        std::function<void()> onCopyText;
        std::function<void()> onCopy;
        std::function<void()> onEdit;
        std::function<void()> onSave;
        std::function<void()> onClose;
    };

    // The card's actions, made on the first call.
    static PreviewCardAccessibilityActions& of(QWidget& card, const Localizer&);
    static PreviewCardAccessibilityActions* find(const QWidget& card);

    const Content& content() const { return m_content; }
    void setContent(Content);
    QString label() const;
    // The names offered now, in order.
    QStringList actionNames() const;
    // Runs the action of that name; false when none is offered.
    bool perform(const QString& name) const;

private:
    PreviewCardAccessibilityActions(QWidget& card, const Localizer&);
    // The offered actions with their closures, in order.
    std::vector<std::pair<QString, const std::function<void()>*>> offered() const;

    QWidget& m_card;
    const Localizer& m_localizer;
    Content m_content;
};

}
