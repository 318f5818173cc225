#include "app/ui/kit/DesignSystem/Components/Inspector/InspectorFramePillRow.h"

#include "app/ui/kit/DesignSystem/Components/Inspector/InspectorTexts.h"
#include "app/ui/kit/DesignSystem/Components/DSText.h"
#include "app/ui/kit/DesignSystem/Components/Liquid/LiquidCardBackground.h"
#include "app/ui/kit/DesignSystem/DSColors.h"
#include "app/ui/kit/DesignSystem/DSTypography.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>

#include <cmath>

namespace kestrovane {

namespace {

QMargins pillRowShadowMargins(qreal devicePixelRatio)
{
    const QMarginsF reach = LiquidCardBackground::shadowReach(devicePixelRatio);
    return { int(std::ceil(reach.left())), int(std::ceil(reach.top())), int(std::ceil(reach.right())), int(std::ceil(reach.bottom())) };
}

}

InspectorFramePillRow::InspectorFramePillRow(const std::string& label, QWidget* trailing, QWidget* parent)
    : QWidget(parent)
    , m_trailing(trailing)
{
    setAttribute(Qt::WA_NoSystemBackground);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    const QMargins margins = pillRowShadowMargins(devicePixelRatioF());
    setFixedHeight(int(rowHeight) + margins.top() + margins.bottom());
    auto* row = DS::row(int(spacing), this);
    row->setContentsMargins(margins.left() + int(padding), margins.top(), margins.right() + int(padding), margins.bottom());
    m_title = DS::textLabel(QString::fromStdString(inspectorText(label)), DS::Typography::controlLabel(),
        DS::Colors::resolved(DS::Colors::System::label), false);
    m_title->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    row->addWidget(m_title, 1);
    row->addSpacing(int(spacing));
    if (m_trailing)
        row->addWidget(m_trailing, 0, Qt::AlignVCenter);
}

void InspectorFramePillRow::setLabel(const std::string& label)
{
    m_title->setText(QString::fromStdString(inspectorText(label)));
}

QRectF InspectorFramePillRow::cardRect() const
{
    return QRectF(rect()).marginsRemoved(QMarginsF(pillRowShadowMargins(devicePixelRatioF())));
}

void InspectorFramePillRow::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    LiquidCardBackground { .radius = radius }.paint(painter, cardRect());
}

}
