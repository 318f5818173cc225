#pragma once

#include <QWidget>

namespace kestrovane {

// The small time bubble above the playhead while the user scrubs: the time in tenths of a second on a
// dark capsule with a hairline and a soft shadow. It takes no pointer input. The zoom lane's split label
// is the same capsule with its digits at one fixed advance, so the time does not jiggle as it changes.
class TimelineScrubBubble final : public QWidget {
public:
    enum class Digits { proportional, tabular };

    explicit TimelineScrubBubble(QWidget* parent = nullptr, Digits = Digits::proportional);

    void setTime(double seconds);
    QString text() const { return m_text; }
    // Centres the capsule on a point of the parent; the widget reaches past it for the shadow.
    void centreOn(QPointF);
    // Places the capsule's top-left corner at the point of the parent, rounded to whole points.
    void placeCapsuleAt(QPointF);
    QRectF capsuleFrame() const;
    QSizeF capsuleSize() const;

protected:
    void paintEvent(QPaintEvent*) override;

private:
    QString m_text;
    Digits m_digits;
};

}
