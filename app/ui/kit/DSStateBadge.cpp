#include "app/ui/kit/DSStateBadge.h"

#include "app/ui/kit/DSText.h"
#include "app/ui/kit/DSTypography.h"

#include <QBoxLayout>
#include <QLabel>
#include <QPainter>

namespace kestrovane {

DSStateBadge::DSStateBadge(const QString& title, std::optional<std::string> icon, DS::Tone tone, std::optional<QColor> referenceInfoColor,
    QWidget* parent)
    : QWidget(parent)
{
    const auto colours = DS::colors(tone, referenceInfoColor);
    m_fill = colours.fill;
    m_stroke = colours.stroke;
    auto* layout = DS::row(4, this);
    layout->setContentsMargins(8, 4, 8, 4);
    if (icon)
        layout->addWidget(DS::symbolLabel(*icon, DS::Typography::badge(), colours.foreground), 0, Qt::AlignVCenter);
    auto* text = DS::textLabel(title, DS::Typography::badge(), colours.foreground, false);
    text->setObjectName("title");
    layout->addWidget(text, 0, Qt::AlignVCenter);
    setAccessibleName(title);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

void DSStateBadge::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF capsule = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    const qreal radius = capsule.height() / 2;
    painter.setPen(QPen(m_stroke, 1));
    painter.setBrush(m_fill);
    painter.drawRoundedRect(capsule, radius, radius);
}

}
