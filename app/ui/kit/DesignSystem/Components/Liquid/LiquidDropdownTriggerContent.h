#pragma once

#include <QWidget>

#include <string>
#include <vector>

namespace kestrovane {

class DSMovementAnimator;
class MotionPreferences;

// What a compact dropdown button shows: a leading widget, a title and a down chevron in a row 4 points
// apart, padded at the sides, on a rounded background that is clear at rest, lighter while hovered and
// lighter still while the menu is open (which wins). Open, the row takes the label colour and the
// chevron turns up; else the row is in the secondary label colour. The title slot keeps the width of
// the widest reserved title, so the trigger does not change width as its title changes among them;
// a title that does not fit shrinks to 0.82 of its size, then is cut short with an ellipsis. It only
// draws: its owner's button takes the clicks, tracks the pointer and the open state, passes them in
// and labels itself for assistive technology. Reserved titles are only measured, never drawn or read.
class LiquidDropdownTriggerContent final : public QWidget {
public:
    struct Configuration {
        // Drawn verbatim, not looked up.
        std::string title;
        bool isPresented = false;
        bool isHovering = false;
        qreal height = 32;
        qreal horizontalPadding = 10;
        qreal cornerRadius = 6;
        bool showsChevron = true;
        bool showsTitle = true;
        std::vector<std::string> reservedTitles;

        bool operator==(const Configuration&) const = default;
    };

    static constexpr qreal spacing = 4;
    static constexpr qreal minimumTitleScale = 0.82;

    // The trigger owns the leading widget.
    LiquidDropdownTriggerContent(Configuration, QWidget* leading, QWidget* parent = nullptr);
    LiquidDropdownTriggerContent(Configuration, QWidget* leading, const MotionPreferences&, QWidget* parent = nullptr);

    const Configuration& configuration() const { return m_configuration; }
    // Animates what changed: hover with the hover timing, the open state with the glass hover timing
    // and the chevron's turn with the settling one.
    void setConfiguration(Configuration);

    // The background now, on its way to the state's fill.
    QColor controlFill() const;
    QColor foreground() const;
    // The chevron's turn now, in radians: 0 down, π up.
    double chevronAngle() const;
    static QFont titleFont();
    // The title slot's width: the widest of the reserved titles and the title.
    qreal titleSlotWidth() const;
    // The title as drawn in the width it has: its font (shrunk as far as 0.82) and its text (cut short
    // when even that does not fit).
    std::pair<QFont, QString> shownTitle(qreal width) const;
    QRectF titleRect() const;
    QRectF chevronRect() const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent*) override;
    void resizeEvent(QResizeEvent*) override;

private:
    QSize leadingSize() const;
    void layoutLeading();
    void colourLeading();

    Configuration m_configuration;
    QWidget* m_leading;
    const MotionPreferences& m_motion;
    DSMovementAnimator* m_hover;
    DSMovementAnimator* m_presented;
    DSMovementAnimator* m_chevron;
};

}
