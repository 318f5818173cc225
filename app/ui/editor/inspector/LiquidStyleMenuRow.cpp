#include "app/ui/editor/inspector/LiquidStyleMenuRow.h"

#include "app/ui/editor/inspector/LiquidStyleThumb.h"
#include "app/ui/kit/DesignSystem/Components/DSAccessibleElement.h"
#include "app/ui/kit/DesignSystem/DSColors.h"
#include "app/ui/kit/DesignSystem/DSTypography.h"
#include "platform/text/Localizer.h"

#include <QFontMetricsF>
#include <QPainter>

namespace kestrovane {

LiquidStyleMenuRow::LiquidStyleMenuRow(QString label, std::optional<QString> detailText, CanvasPolishThumbnail thumbnail, bool isSelected,
    bool keepsActionsRoom, const QString& accessibilityIdentifier, QWidget* parent)
    : LiquidStyleRowButton(parent)
    , m_label(std::move(label))
    , m_detailText(std::move(detailText))
    , m_thumbnail(std::move(thumbnail))
    , m_isSelected(isSelected)
    , m_keepsActionsRoom(keepsActionsRoom)
{
    setObjectName(accessibilityIdentifier);
    setText(m_label);
    if (keepsActionsRoom)
        setToolTip(m_label.toHtmlEscaped());
}

void LiquidStyleMenuRow::setSelected(bool selected)
{
    m_isSelected = selected;
    update();
}

QRectF LiquidStyleMenuRow::labelRect(const QRectF& content) const
{
    const qreal left = content.left() + LiquidStyleThumb::frameSize.width() + spacing;
    const qreal trailing = checkmarkWidth + (m_keepsActionsRoom ? actionsRoom : spacing);
    return { QPointF(left, content.top()), QPointF(std::max(left, content.right() - trailing), content.bottom()) };
}

QString LiquidStyleMenuRow::shownLabel() const
{
    const QRectF content = QRectF(rect()).adjusted(horizontalPadding, verticalPadding, -horizontalPadding, -verticalPadding);
    return QFontMetricsF(DS::Typography::controlLabel()).elidedText(m_label, Qt::ElideRight, labelRect(content).width());
}

QString LiquidStyleMenuRow::accessibleValue() const
{
    if (m_isSelected)
        return QString::fromStdString(Localizer::shared().localizedString("Selected"));
    return m_detailText.value_or(m_label);
}

void LiquidStyleMenuRow::paintContent(QPainter& painter, const QRectF& content)
{
    const qreal middle = content.center().y();
    LiquidStyleThumb::paint(painter, QRectF(QPointF(content.left(), middle - LiquidStyleThumb::frameSize.height() / 2), LiquidStyleThumb::frameSize),
        m_thumbnail);
    const QRectF text = labelRect(content);
    const QFontMetricsF nameMetrics(DS::Typography::controlLabel());
    const QFontMetricsF detailMetrics(DS::Typography::caption());
    const qreal textHeight = nameMetrics.height() + (m_detailText ? 1 + detailMetrics.height() : 0);
    const qreal top = middle - textHeight / 2;
    painter.setFont(DS::Typography::controlLabel());
    painter.setPen(DS::Colors::resolved(DS::Colors::System::label));
    painter.drawText(QRectF(text.left(), top, text.width(), nameMetrics.height()), Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine,
        nameMetrics.elidedText(m_label, Qt::ElideRight, text.width()));
    if (m_detailText) {
        painter.setFont(DS::Typography::caption());
        painter.setPen(DS::Colors::resolved(DS::Colors::System::tertiaryLabel));
        painter.drawText(QRectF(text.left(), top + nameMetrics.height() + 1, text.width(), detailMetrics.height()),
            Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, detailMetrics.elidedText(*m_detailText, Qt::ElideRight, text.width()));
    }
    if (!m_isSelected)
        return;
    const QPixmap checkmark = DS::Icon::symbol("checkmark", DS::Typography::captionLabel(), DS::Colors::resolved(DS::Colors::System::label),
        devicePixelRatioF());
    const QSizeF side = QSizeF(checkmark.size()) / checkmark.devicePixelRatio();
    painter.drawPixmap(QRectF(QPointF(content.right() - side.width(), middle - side.height() / 2), side), checkmark, QRectF(checkmark.rect()));
}

QAccessibleInterface* LiquidStyleMenuRow::createAccessibleInterface()
{
    return new DSAccessibleElement(*this, { [this] { return m_label; }, [this] { return accessibleValue(); }, {} }, [this] { click(); });
}

}
