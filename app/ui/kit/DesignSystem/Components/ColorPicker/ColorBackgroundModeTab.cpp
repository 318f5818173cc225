#include "app/ui/kit/DesignSystem/Components/ColorPicker/ColorBackgroundModeTab.h"

#include "app/ui/kit/DesignSystem/Components/DSHoverAnimation.h"
#include "app/ui/kit/DesignSystem/Components/DSKeyboardFocusModifier.h"
#include "app/ui/kit/DesignSystem/DSColors.h"
#include "app/ui/kit/DesignSystem/DSGlass.h"
#include "app/ui/kit/DesignSystem/DSShapes.h"
#include "app/ui/kit/DesignSystem/DSTypography.h"
#include "platform/text/Localizer.h"

#include <QPainter>

namespace kestrovane {

using DS::Colors::System;

namespace {

constexpr qreal cornerRadius = 6;
constexpr int verticalPadding = 6;

}

ColorBackgroundModeTab::ColorBackgroundModeTab(const QString& label, std::function<void()> onTap, QWidget* parent)
    : QAbstractButton(parent)
    , m_onTap(std::move(onTap))
    , m_hover(new DSHoverAnimation(*this, [this] { update(); }))
    , m_focus(dsKeyboardFocus(*this, cornerRadius, 0.62, 1.5, [this] { m_onTap(); }))
{
    setText(QString::fromStdString(Localizer::shared().localizedString(label.toStdString())));
    setFont(DS::Typography::caption());
    setAccessibleName(text());
    connect(this, &QAbstractButton::clicked, this, [this] { m_onTap(); });
}

void ColorBackgroundModeTab::setSelected(bool selected)
{
    if (selected == m_selected)
        return;
    m_selected = selected;
    update();
}

bool ColorBackgroundModeTab::isHovering() const
{
    return m_hover->isHovering();
}

double ColorBackgroundModeTab::hoverAmount() const
{
    return m_hover->amount();
}

bool ColorBackgroundModeTab::isFocusRingShown() const
{
    return m_focus->ringOpacity() > 0;
}

QSize ColorBackgroundModeTab::sizeHint() const
{
    const QFontMetrics metrics(font());
    return { metrics.horizontalAdvance(text()) + 16, metrics.height() + 2 * verticalPadding };
}

void ColorBackgroundModeTab::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF bounds = rect();
    const QPainterPath plate = DSShapes::roundedRectangle(bounds, cornerRadius);
    const RGBAColor separator = DS::Colors::resolveForDarkAppearance(System::separator);
    painter.setPen(Qt::NoPen);
    double borderOpacity = 0.25;
    if (m_selected) {
        painter.setBrush(DS::Colors::toQColor(DS::Colors::withOpacity(DS::Colors::neutralWash(), 0.45)));
        painter.drawPath(plate);
    } else {
        painter.setBrush(DS::Colors::toQColor(DS::Colors::withOpacity(DS::Overlay::hover, hoverAmount())));
        painter.drawPath(plate);
        borderOpacity = 0.4 * hoverAmount();
    }
    DSShapes::strokeInside(painter, bounds, cornerRadius, DS::Colors::withOpacity(separator, borderOpacity), 1);
    painter.setPen(DS::Colors::resolved(m_selected ? System::label : System::secondaryLabel));
    painter.setFont(font());
    painter.drawText(bounds, Qt::AlignCenter | Qt::TextSingleLine, text());
}

}
