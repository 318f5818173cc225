#pragma once

#include "app/ui/kit/DesignSystem/Components/DSCompositedLayers.h"
#include "app/ui/kit/DesignSystem/DSAnimation.h"

#include <QWidget>

namespace kestrovane {

class DSMovementAnimator;
class DSPresentationEffect;
class MotionPreferences;

// The value bubble that floats above a compact slider while it is dragged: the value's text (plain,
// one line, emphasised with digits of one width) in near-white on a dark rounded plate with a light
// rim and a soft shadow, at least 48 points wide. It lies in the window above the slider, so it may
// reach past the slider's bounds, and it takes no click. It grows in from 0.95 about its bottom while
// it fades in, and shrinks away as it fades out (only fades under reduced motion).
class LiquidCompactSliderBubble final : public QWidget {
public:
    LiquidCompactSliderBubble(QWidget& window, const MotionPreferences&);

    static constexpr qreal minimumWidth = 48;
    static constexpr qreal radius = 10;

    QString label() const { return m_label; }
    void setLabel(const QString&);
    // Centres the plate on the point, in the window's coordinates.
    void centreOn(QPointF);
    // Shows it (or hides it, then takes it away) with the animation.
    void present(bool shown, const std::optional<DSAnimation>&);
    bool isPresented() const { return m_presented; }
    // The plate's size for a label.
    static QSizeF plateSize(const QString& label);
    QRectF plateRect() const;

protected:
    void paintEvent(QPaintEvent*) override;

private:
    static std::vector<DSShadow> shadows();
    QMarginsF margins() const;
    void applyPresence(double presence);

    const MotionPreferences& m_motion;
    QString m_label;
    QPointF m_centre;
    bool m_presented = false;
    DSPresentationEffect* m_effect;
    DSMovementAnimator* m_presence;
};

}
