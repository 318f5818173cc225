#pragma once

#include <QColor>
#include <QMargins>
#include <QProxyStyle>

namespace kestrovane {

// What the kit's push-button styles share: a rounded plate with the label centred, a minimum height,
// and the focus ring drawn only while keyboard focus is shown (the window's focus-ring visibility,
// which Qt tracks as a focus change by keyboard). Set on one button with QWidget::setStyle; the button
// should have Qt::WA_Hover so the plate follows the pointer.
class DSButtonStyle : public QProxyStyle {
public:
    struct Settings {
        qreal cornerRadius = 12;
        QMargins padding { 12, 9, 12, 9 };
        int minHeight = 36;
    };

    struct Look {
        QColor fill;
        QColor stroke;
        QColor text;
    };

    const Settings& settings() const { return m_settings; }

    void drawControl(ControlElement, const QStyleOption*, QPainter*, const QWidget*) const override;
    QSize sizeFromContents(ContentsType, const QStyleOption*, const QSize&, const QWidget*) const override;

protected:
    explicit DSButtonStyle(Settings);
    // The plate and label for the button's state: enabled, hovered, pressed.
    virtual Look look(const QStyleOption&) const = 0;

private:
    Settings m_settings;
};

}
