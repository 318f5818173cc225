#pragma once

#include <QAbstractButton>
#include <QColor>

#include <functional>
#include <optional>
#include <string>

namespace kestrovane {

class DSHoverAnimation;
class DSKeyboardFocusModifier;

// A tool's glyph: a symbol of our set by name, or one of the two drawn square outlines that keep the
// rectangle and the rounded rectangle apart at toolbar size.
struct ScreenshotToolIcon {
    enum class Kind { system, square, roundedSquare };

    Kind kind = Kind::system;
    std::string name;

    static ScreenshotToolIcon system(std::string name) { return { Kind::system, std::move(name) }; }
    static ScreenshotToolIcon square() { return { Kind::square, {} }; }
    static ScreenshotToolIcon roundedSquare() { return { Kind::roundedSquare, {} }; }

    bool operator==(const ScreenshotToolIcon&) const = default;
};

// The glyph drawn in a colour, 14 × 14 pt, centred in the frame it is given. An unknown symbol draws
// nothing (and says so once in the log).
struct ScreenshotToolGlyph {
    static constexpr double side = 14;
    static constexpr double strokeWidth = 1.8;
    static constexpr double squareRadius = 1.5;
    static constexpr double roundedSquareRadius = 4;

    ScreenshotToolIcon icon;
    QColor color;

    // The outline's corner radius; none for a symbol.
    std::optional<double> outlineRadius() const;
    void paint(QPainter&, const QRectF& frame, qreal devicePixelRatio) const;
};

// One variant of a tool picker: a 32 × 32 pt selectable glyph. The selected plate and border win over
// the hover fill. It lives inside popovers, so Space and Return choose it in both editors.
class ScreenshotToolPickerIconButton final : public QAbstractButton {
public:
    static constexpr int side = 32;
    static constexpr double cornerRadius = 8;

    ScreenshotToolPickerIconButton(ScreenshotToolIcon, QString accessibilityLabel, QString accessibilityIdentifier, bool isSelected,
        std::optional<QString> tooltip, std::function<void()> action, QWidget* parent = nullptr);

    const ScreenshotToolIcon& icon() const { return m_icon; }
    bool isSelected() const { return m_isSelected; }
    void setSelected(bool);
    bool isHovering() const;
    // The fills now: the selected plate, and the hover fill that shows only on an unselected item.
    double selectedFillOpacity() const { return m_isSelected ? 1 : 0; }
    double hoverFillOpacity() const;
    QColor glyphColor() const;
    QString accessibilityValue() const;

protected:
    void paintEvent(QPaintEvent*) override;

private:
    ScreenshotToolIcon m_icon;
    bool m_isSelected;
    std::function<void()> m_action;
    DSHoverAnimation* m_hover;
    DSKeyboardFocusModifier* m_focus;
};

}
