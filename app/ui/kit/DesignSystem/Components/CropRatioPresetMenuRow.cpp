#include "app/ui/kit/DesignSystem/Components/CropRatioPresetMenuRow.h"

#include "app/ui/kit/DesignSystem/Components/DSAccessibleElement.h"
#include "app/ui/kit/DesignSystem/DSColors.h"
#include "app/ui/kit/DesignSystem/DSGlass.h"
#include "app/ui/kit/DesignSystem/DSMotion.h"
#include "app/ui/kit/DesignSystem/DSMovement.h"
#include "app/ui/kit/DesignSystem/DSShapes.h"
#include "app/ui/kit/DesignSystem/DSTypography.h"
#include "platform/text/Localizer.h"

#include <QFontMetricsF>
#include <QPainter>

#include <cmath>

namespace kestrovane {

namespace {

QFont cropRowTitleFont()
{
    QFont font = DS::Typography::body();
    font.setWeight(QFont::DemiBold);
    return font;
}

}

CropRatioPresetMenuRow::CropRatioPresetMenuRow(
    QString title, bool isSelected, const QString& accessibilityIdentifier, std::function<void()> onTap, QWidget* parent)
    : QAbstractButton(parent)
    , m_title(std::move(title))
    , m_isSelected(isSelected)
    , m_onTap(std::move(onTap))
{
    DSAccessible::installFactory();
    setObjectName(accessibilityIdentifier);
    setAttribute(Qt::WA_Hover);
    setAttribute(Qt::WA_NoSystemBackground);
    m_hover = new DSMovementAnimator(0, [this](double) { update(); }, this);
    m_selection = new DSMovementAnimator(isSelected ? 1 : 0, [this](double) { update(); }, this);
    connect(this, &QAbstractButton::clicked, this, [this] {
        if (m_onTap)
            m_onTap();
    });
}

void CropRatioPresetMenuRow::setSelected(bool selected)
{
    if (selected == m_isSelected)
        return;
    m_isSelected = selected;
    m_selection->animateTo(selected ? 1 : 0, DS::Glass::Motion::hover);
}

double CropRatioPresetMenuRow::shownHover() const
{
    return m_hover->value();
}

double CropRatioPresetMenuRow::shownSelection() const
{
    return m_selection->value();
}

QString CropRatioPresetMenuRow::shownTitle() const
{
    const qreal room = width() - 2 * horizontalPadding - spacing - checkmarkWidth;
    return QFontMetricsF(cropRowTitleFont()).elidedText(m_title, Qt::ElideRight, std::max<qreal>(room, 0));
}

QSize CropRatioPresetMenuRow::sizeHint() const
{
    const QFontMetricsF metrics(cropRowTitleFont());
    const qreal width = 2 * horizontalPadding + metrics.horizontalAdvance(m_title) + spacing + checkmarkWidth;
    return { static_cast<int>(std::ceil(width)), static_cast<int>(std::ceil(metrics.height() + 2 * verticalPadding)) };
}

void CropRatioPresetMenuRow::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF plate = rect();
    const double selection = m_selection->value();
    // The selected fill takes over from the hover fill as the selection comes in.
    const RGBAColor hoverFill = DS::Colors::withOpacity(DS::Glass::menuRowHover, m_hover->value() * (1 - selection));
    const RGBAColor selectedFill = DS::Colors::withOpacity(DS::Glass::Surface::activeFill, selection);
    painter.fillPath(DSShapes::roundedRectangle(plate, cornerRadius), DS::Colors::toQColor(hoverFill));
    painter.fillPath(DSShapes::roundedRectangle(plate, cornerRadius), DS::Colors::toQColor(selectedFill));
    if (selection > 0) {
        DSShapes::strokeInside(painter, plate, cornerRadius,
            DS::Colors::withOpacity(DS::Glass::Surface::activeBorder, selectedBorderOpacity * selection), selectedBorderWidth);
    }
    const QColor label = DS::Colors::resolved(DS::Colors::System::label);
    painter.setFont(cropRowTitleFont());
    painter.setPen(label);
    const QRectF content = plate.adjusted(horizontalPadding, 0, -horizontalPadding, 0);
    painter.drawText(content, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, shownTitle());
    if (selection <= 0)
        return;
    const QPixmap checkmark = DS::Icon::symbol("checkmark", DS::Typography::captionLabel(), label, devicePixelRatioF());
    const QSizeF side = QSizeF(checkmark.size()) / checkmark.devicePixelRatio();
    painter.setOpacity(selection);
    painter.drawPixmap(QRectF(QPointF(content.right() - side.width(), content.center().y() - side.height() / 2), side), checkmark,
        QRectF(checkmark.rect()));
}

void CropRatioPresetMenuRow::enterEvent(QEnterEvent* event)
{
    m_isHovering = true;
    m_hover->animateTo(1, DS::Glass::Motion::hover);
    QAbstractButton::enterEvent(event);
}

void CropRatioPresetMenuRow::leaveEvent(QEvent* event)
{
    m_isHovering = false;
    m_hover->animateTo(0, DS::Glass::Motion::hover);
    QAbstractButton::leaveEvent(event);
}

QAccessibleInterface* CropRatioPresetMenuRow::createAccessibleInterface()
{
    return new DSAccessibleElement(*this,
        { [this] { return m_title; },
            [this] { return QString::fromStdString(Localizer::shared().localizedString(m_isSelected ? "Selected" : "Not selected")); }, {} },
        [this] { click(); });
}

}
