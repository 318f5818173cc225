#include "app/ui/export/ExportPreviewBox.h"

#include "app/ui/export/ExportPreviewRequest.h"
#include "app/ui/kit/DesignSystem/Components/Liquid/LiquidCardBackground.h"
#include "app/ui/kit/DesignSystem/DSColors.h"
#include "app/ui/kit/DesignSystem/DSGlass.h"
#include "app/ui/kit/DesignSystem/DSTypography.h"

#include <QPainter>
#include <QPainterPath>

#include <cmath>

namespace kestrovane {

ExportPreviewBox::ExportPreviewBox(QWidget* parent)
    : QWidget(parent)
{
    setObjectName("exportSheet_preview");
    setPicture(nullptr, 16.0 / 9.0);
}

void ExportPreviewBox::setPicture(std::shared_ptr<const QImage> picture, double aspect)
{
    m_picture = std::move(picture);
    const Size box = ExportPreviewRequest::previewBoxSize(aspect);
    setFixedSize(static_cast<int>(std::lround(box.width)), static_cast<int>(std::lround(box.height)));
    update();
}

QRectF ExportPreviewBox::pictureRect() const
{
    const QRectF area = QRectF(rect()).adjusted(pictureInset, pictureInset, -pictureInset, -pictureInset);
    if (!m_picture || m_picture->isNull())
        return area;
    QSizeF fitted = QSizeF(m_picture->size()).scaled(area.size(), Qt::KeepAspectRatio);
    return QRectF(area.center() - QPointF(fitted.width() / 2, fitted.height() / 2), fitted);
}

void ExportPreviewBox::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHints(QPainter::Antialiasing | QPainter::SmoothPixmapTransform);
    const QRectF bounds = rect();
    QPainterPath card;
    card.addRoundedRect(bounds, cardRadius, cardRadius);
    painter.setClipPath(card);
    LiquidCardBackground { .radius = cardRadius, .hovered = false, .active = false }.paint(painter, bounds);

    const QRectF area = bounds.adjusted(pictureInset, pictureInset, -pictureInset, -pictureInset);
    QPainterPath inner;
    inner.addRoundedRect(area, pictureRadius, pictureRadius);
    painter.setClipPath(inner, Qt::IntersectClip);
    if (m_picture && !m_picture->isNull()) {
        painter.drawImage(pictureRect(), *m_picture);
        return;
    }
    painter.fillRect(area, DS::Colors::toQColor(DS::Glass::wellFill));
    const QFont hero = DS::Icon::hero();
    const QPixmap symbol = DS::Icon::symbol("photo", hero, DS::Colors::resolved(DS::Colors::System::tertiaryLabel), devicePixelRatioF());
    const QSizeF side = QSizeF(symbol.size()) / symbol.devicePixelRatio();
    painter.drawPixmap(QRectF(area.center() - QPointF(side.width() / 2, side.height() / 2), side), symbol, QRectF(symbol.rect()));
}

}
