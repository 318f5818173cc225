#include "app/ui/kit/DesignSystem/Components/DSInsetCard.h"

#include <QPainter>
#include <QVBoxLayout>

namespace kestrovane {

DSInsetCard::DSInsetCard(qreal cornerRadius, QColor fill, QColor stroke, QMargins padding, QWidget* content, QWidget* parent)
    : QWidget(parent)
    , m_cornerRadius(cornerRadius)
    , m_fill(fill)
    , m_stroke(stroke)
{
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(padding);
    layout->setSpacing(0);
    layout->addWidget(content);
}

void DSInsetCard::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(m_stroke, 1));
    painter.setBrush(m_fill);
    painter.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), m_cornerRadius, m_cornerRadius);
}

}
