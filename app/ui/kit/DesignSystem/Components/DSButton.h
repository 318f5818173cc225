#pragma once

#include "app/ui/kit/DesignSystem/Components/DSIconButtonStyle.h"
#include "app/ui/kit/DesignSystem/Components/DSProminentButtonStyle.h"
#include "app/ui/kit/DesignSystem/Components/DSTextButtonStyle.h"
#include "app/ui/kit/DesignSystem/DSTextFit.h"
#include "platform/signal/Connection.h"

#include <QAbstractButton>
#include <QPointer>

#include <optional>
#include <variant>

namespace kestrovane {

class DSMovementAnimator;
class DSPresentationEffect;

using DSButtonStyle = std::variant<DSIconButtonStyle, DSTextButtonStyle, DSProminentButtonStyle>;

// A button drawn through one of the kit's button styles, held as a value. Its label is its content
// widget when it has one, else its icon, else its text (plain text, shortened at its end when the
// button is narrower than it). Pressed is isDown(); the press animates the style's fills, border and
// scale with the kit's press spring; a disabled button keeps its look at 0.45. The keyboard focus ring
// shows while the button has focus and rings are shown. It does not react to hover.
class DSButton : public QAbstractButton {
public:
    explicit DSButton(DSButtonStyle, const QString& text = {}, QWidget* parent = nullptr);

    const DSButtonStyle& buttonStyle() const { return m_style; }
    void setButtonStyle(DSButtonStyle);

    // A widget shown as the label, in the style's padding; it takes no clicks of its own. The button
    // owns it.
    void setContent(QWidget*);
    QWidget* content() const { return m_content; }
    // The label's own colour and weight, which win over what the style gives it.
    void setLabelColor(std::optional<QColor>);
    void setLabelWeight(std::optional<QFont::Weight>);
    // How far a text label may shrink, as a share of its font's size, before it is shortened; its
    // minimum width is the label at that scale. 1 (the default) never shrinks.
    void setMinimumLabelScale(double);
    double minimumLabelScale() const { return m_minimumLabelScale; }
    // The font and text a text label is drawn with at the button's width now.
    DSTextFit::Fitted shownLabel() const;

    // 0 at rest, 1 pressed, between them while the press animates.
    double pressProgress() const;
    // The look drawn now.
    DSButtonLook currentLook() const;
    bool isFocusRingShown() const;
    QColor labelColor() const;
    QFont labelFont() const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent*) override;
    void changeEvent(QEvent*) override;
    void focusInEvent(QFocusEvent*) override;
    void focusOutEvent(QFocusEvent*) override;

private:
    QSizeF labelSize(double scale = 1) const;
    QSize bodySize(double labelScale) const;
    QMarginsF padding() const;
    void followPressed();
    void updateLabel();
    void updatePresentation();
    void paintBody(QPainter&, const DSButtonLook&, bool shadowsOnly) const;

    DSButtonStyle m_style;
    QPointer<QWidget> m_content;
    std::optional<QColor> m_labelColor;
    std::optional<QFont::Weight> m_labelWeight;
    double m_minimumLabelScale = 1;
    DSMovementAnimator* m_press;
    DSPresentationEffect* m_presentation;
    bool m_shownDown = false;
    Connection m_focusVisibility;
};

}
