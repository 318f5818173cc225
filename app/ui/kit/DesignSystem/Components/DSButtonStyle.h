#pragma once

#include <QColor>
#include <QMargins>
#include <QProxyStyle>

#include <vector>

class QAbstractButton;

namespace kestrovane {

// What the kit's push-button styles share: a rounded plate with the label (its icon, else its text)
// centred, a minimum height, and the focus ring drawn only while keyboard focus is shown (the window's
// focus-ring visibility, which Qt tracks as a focus change by keyboard). A pressed button shrinks about
// its centre; a disabled one keeps its look and draws at 0.45 opacity. A button with a layout of its own
// lays out its own label, and the style draws only the plate under it. Set on one button with apply().
class DSButtonStyle : public QProxyStyle {
public:
    struct Settings {
        qreal cornerRadius = 12;
        QMargins padding { 12, 9, 12, 9 };
        int minHeight = 36;
    };

    struct Look {
        // Painted back to front.
        std::vector<QColor> fills;
        // The top of a gradient that fades to clear at the bottom; clear for none.
        QColor sheen = Qt::transparent;
        QColor stroke = Qt::transparent;
        QColor text;
    };

    static constexpr qreal disabledOpacity = 0.45;

    const Settings& settings() const { return m_settings; }

    // Gives the button this style, owned by the button, with hover tracking.
    void apply(QAbstractButton&);

    void drawControl(ControlElement, const QStyleOption*, QPainter*, const QWidget*) const override;
    QSize sizeFromContents(ContentsType, const QStyleOption*, const QSize&, const QWidget*) const override;

protected:
    explicit DSButtonStyle(Settings);
    // The plate and label for the button's state: pressed or not, hovered or not. Enabled or not does
    // not enter into it.
    virtual Look look(const QStyleOption&) const = 0;
    // The scale of a pressed button.
    virtual qreal pressedScale() const = 0;

private:
    Settings m_settings;
};

}
