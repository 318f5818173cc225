#include "app/ui/editor/inspector/LiquidStyleSaveRow.h"

#include "app/ui/editor/inspector/LiquidStyleThumb.h"
#include "app/ui/kit/DesignSystem/Components/DSAccessibleElement.h"
#include "app/ui/kit/DesignSystem/DSColors.h"
#include "app/ui/kit/DesignSystem/DSTypography.h"
#include "platform/text/Localizer.h"

#include <QPainter>

namespace kestrovane {

LiquidStyleSaveRow::LiquidStyleSaveRow(QWidget* parent)
    : LiquidStyleRowButton(parent)
{
    setObjectName("stylePreset_saveCurrent");
    setText(QString::fromStdString(Localizer::shared().localizedString("Save Current Style")));
}

void LiquidStyleSaveRow::paintContent(QPainter& painter, const QRectF& content)
{
    const QColor label = DS::Colors::resolved(DS::Colors::System::label);
    const QRectF frame(QPointF(content.left(), content.center().y() - LiquidStyleThumb::frameSize.height() / 2), LiquidStyleThumb::frameSize);
    const QPixmap plus = DS::Icon::symbol("plus", DS::Icon::control(), label, devicePixelRatioF());
    const QSizeF side = QSizeF(plus.size()) / plus.devicePixelRatio();
    painter.drawPixmap(QRectF(frame.center() - QPointF(side.width() / 2, side.height() / 2), side), plus, QRectF(plus.rect()));
    painter.setFont(DS::Typography::controlLabel());
    painter.setPen(label);
    painter.drawText(content.adjusted(frame.width() + spacing, 0, -spacing, 0), Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, text());
}

QAccessibleInterface* LiquidStyleSaveRow::createAccessibleInterface()
{
    return new DSAccessibleElement(*this, { [this] { return text(); }, {}, {} }, [this] { click(); });
}

}
