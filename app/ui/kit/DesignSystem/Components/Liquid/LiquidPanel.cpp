#include "app/ui/kit/DesignSystem/Components/Liquid/LiquidPanel.h"

#include "app/ui/kit/DesignSystem/Components/Liquid/LiquidLayers.h"
#include "app/ui/kit/DesignSystem/DSGlass.h"
#include "app/ui/kit/DesignSystem/DSShapes.h"

#include <QPainter>
#include <QVBoxLayout>

#include <cmath>
#include <sstream>

namespace kestrovane {

LiquidPanel::LiquidPanel(double cornerRadius, double padding, QWidget* content, QWidget* parent)
    : QWidget(parent)
    , m_cornerRadius(LiquidLayers::radius(cornerRadius))
    , m_padding(LiquidLayers::radius(padding))
    , m_content(content)
{
    setAttribute(Qt::WA_TranslucentBackground);
    auto* layout = new QVBoxLayout(this);
    const QMarginsF margin = shadowMargin();
    layout->setContentsMargins(std::ceil(margin.left() + m_padding), std::ceil(margin.top() + m_padding), std::ceil(margin.right() + m_padding),
        std::ceil(margin.bottom() + m_padding));
    layout->setSpacing(0);
    if (content)
        layout->addWidget(content, 0, Qt::AlignCenter);
}

std::vector<DSShadow> LiquidPanel::shadows()
{
    return { { DS::Glass::Panel::dropShadowAmbient, 2, { 0, 1 } } };
}

QMarginsF LiquidPanel::shadowMargin() const
{
    const QMarginsF reach = DSCompositedLayers::reach(shadows(), devicePixelRatioF());
    return { std::ceil(reach.left()), std::ceil(reach.top()), std::ceil(reach.right()), std::ceil(reach.bottom()) };
}

QRectF LiquidPanel::panelRect() const
{
    return QRectF(rect()).marginsRemoved(shadowMargin());
}

void LiquidPanel::paintLayers(QPainter& painter, const QRectF& frame, qreal r)
{
    const auto shape = DSShapes::roundedRectangle(frame, r);
    painter.fillPath(shape, DS::Colors::toQColor(DS::Glass::ultraThinMaterial));
    painter.fillPath(shape, DS::Colors::toQColor(DS::Glass::Panel::baseFill));
    painter.fillPath(shape, DS::Colors::toQColor(DS::Colors::srgb(22 / 255.0, 22 / 255.0, 22 / 255.0, 0.56)));
    painter.fillPath(shape, DSShapes::linearGradient(frame, { 0, 0 }, { 0, 0.5 },
        { { DS::Glass::Panel::topSheenStrong, 0 }, { DS::Glass::Panel::topSheenFade, 0.5 }, { DS::Colors::clear, 1 } }));
    const QPointF below(frame.center().x(), frame.top() + frame.height() * 1.1);
    painter.fillPath(shape, DSShapes::radialGradient(below, 280, { { DS::Glass::Panel::bottomWash, 0 }, { DS::Colors::clear, 1 } }));
    // The vignette starts 80 points out from the centre and ends at 320.
    QRadialGradient vignette(frame.center(), 320, frame.center(), 80);
    vignette.setColorAt(0, Qt::transparent);
    vignette.setColorAt(0.55, Qt::transparent);
    vignette.setColorAt(1, DS::Colors::toQColor(DS::Glass::Panel::innerDark));
    painter.fillPath(shape, vignette);
    DSShapes::strokeInside(painter, frame, r, DS::Glass::Panel::outerHairline, 1);
    LiquidLayers::innerHairline(painter, frame, r, 1,
        DSShapes::linearGradient(frame, { 0, 0 }, { 0, 1 },
            { { DS::Glass::Panel::edgeStrokeTop, 0 }, { DS::Glass::Panel::edgeStrokeMid, 0.5 }, { DS::Glass::Panel::edgeStrokeBottom, 1 } }));
}

void LiquidPanel::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    std::ostringstream key;
    key << "panel:" << m_cornerRadius;
    DSCompositedLayers::shared().paint(painter, panelRect(), key.str(),
        [this](QPainter& layers, const QRectF& frame) { paintLayers(layers, frame, m_cornerRadius); }, shadows());
}

}
