#include "app/ui/kit/DesignSystem/Components/DSPresentationEffect.h"

#include <QPainter>
#include <QWidget>

namespace kestrovane {

DSPresentationEffect::DSPresentationEffect(QWidget& widget)
    : QGraphicsEffect(&widget)
{
    widget.setGraphicsEffect(this);
    updateEnabled();
}

void DSPresentationEffect::setPresentation(const DSPresentation& presentation)
{
    if (presentation == m_presentation)
        return;
    m_presentation = presentation;
    updateEnabled();
    update();
}

void DSPresentationEffect::setBackdrop(Backdrop backdrop, QMarginsF reach)
{
    m_backdrop = std::move(backdrop);
    m_reach = reach;
    updateBoundingRect();
    updateEnabled();
    update();
}

QRectF DSPresentationEffect::boundingRectFor(const QRectF& sourceRect) const
{
    return sourceRect.marginsAdded(m_reach);
}

void DSPresentationEffect::updateEnabled()
{
    setEnabled(m_backdrop || m_presentation != DSPresentation {});
}

void DSPresentationEffect::draw(QPainter* painter)
{
    QPoint offset;
    const QPixmap source = sourcePixmap(Qt::LogicalCoordinates, &offset, QGraphicsEffect::NoPad);
    const QRectF bounds = sourceBoundingRect(Qt::LogicalCoordinates);
    const auto drawScaled = [&](QPainter& target, QPointF origin) {
        target.setRenderHint(QPainter::SmoothPixmapTransform);
        target.setRenderHint(QPainter::Antialiasing);
        DSPresentation placed = m_presentation;
        placed.opacity = 1;
        target.translate(-origin);
        placed.apply(target, bounds);
        if (m_backdrop)
            m_backdrop(target, bounds);
        if (!source.isNull())
            target.drawPixmap(offset, source);
    };
    painter->save();
    if (!m_backdrop || m_presentation.opacity >= 1) {
        painter->setOpacity(painter->opacity() * m_presentation.opacity);
        drawScaled(*painter, QPointF());
    } else {
        // The backdrop and the widget fade as one picture, so the shadow does not show through.
        const QRectF area = boundingRectFor(bounds);
        const qreal ratio = source.isNull() ? 1 : source.devicePixelRatio();
        QPixmap group((area.size() * ratio).toSize());
        group.setDevicePixelRatio(ratio);
        group.fill(Qt::transparent);
        {
            QPainter groupPainter(&group);
            drawScaled(groupPainter, area.topLeft());
        }
        painter->setOpacity(painter->opacity() * m_presentation.opacity);
        painter->drawPixmap(area.topLeft(), group);
    }
    painter->restore();
}

}
