#include "app/ui/settings/SettingsSwitch.h"

#include "app/ui/kit/DesignSystem/DSColors.h"

#include <QPainter>

namespace kestrovane {

SettingsSwitch::SettingsSwitch(const QString& accessibleName, QWidget* parent)
    : QAbstractButton(parent)
{
    setCheckable(true);
    setAccessibleName(accessibleName);
    setFocusPolicy(Qt::StrongFocus);
    setCursor(Qt::PointingHandCursor);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

void SettingsSwitch::paintEvent(QPaintEvent*)
{
    using namespace DS::Colors;
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    if (!isEnabled())
        painter.setOpacity(0.45);
    const QRectF track = QRectF(QPointF(0, 0), QSizeF(trackSize)).translated((width() - trackSize.width()) / 2.0, (height() - trackSize.height()) / 2.0);
    const qreal radius = track.height() / 2;
    painter.setPen(Qt::NoPen);
    painter.setBrush(isChecked() ? toQColor(accent()) : resolved(System::label, 0.18));
    painter.drawRoundedRect(track, radius, radius);
    const qreal inset = 2;
    const qreal knob = track.height() - 2 * inset;
    const qreal x = isChecked() ? track.right() - inset - knob : track.left() + inset;
    painter.setBrush(resolved(System::white));
    painter.drawEllipse(QRectF(x, track.top() + inset, knob, knob));
    if (hasFocus()) {
        painter.setBrush(Qt::NoBrush);
        painter.setPen(QPen(resolved(System::controlAccent, 0.8), 2));
        painter.drawRoundedRect(track.adjusted(-2, -2, 2, 2), radius + 2, radius + 2);
    }
}

}
