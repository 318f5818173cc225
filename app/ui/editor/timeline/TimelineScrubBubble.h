#pragma once

#include <QWidget>

namespace kestrovane {

// The small time bubble above the playhead while the user scrubs: the time in tenths of a second on a
// dark capsule with a hairline and a soft shadow. It takes no pointer input.
class TimelineScrubBubble final : public QWidget {
public:
    explicit TimelineScrubBubble(QWidget* parent = nullptr);

    void setTime(double seconds);
    QString text() const { return m_text; }
    // Centres the capsule on a point of the parent; the widget reaches past it for the shadow.
    void centreOn(QPointF);
    QRectF capsuleFrame() const;

protected:
    void paintEvent(QPaintEvent*) override;

private:
    QSizeF capsuleSize() const;

    QString m_text;
};

}
