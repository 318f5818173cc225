#include "app/ui/kit/DesignSystem/Components/ColorPicker/GradientValueSlider.h"

#include "app/ui/kit/DesignSystem/Components/ColorPicker/ColorKnob.h"
#include "app/ui/kit/DesignSystem/Components/DSKeyboardFocusModifier.h"
#include "app/ui/kit/DesignSystem/Components/DSSliderAccessible.h"
#include "app/ui/kit/DesignSystem/DSColors.h"
#include "app/ui/kit/DesignSystem/DSShapes.h"
#include "platform/text/Localizer.h"
#include "platform/text/NumberText.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>

#include <algorithm>

namespace kestrovane {

using DS::Colors::System;

namespace {

// The knob's inset from either end plus half of it: where the knob's centre is at 0.
constexpr qreal knobCentreInset = 1 + ColorKnob::diameter / 2;

}

qreal GradientValueSliderRules::travel(qreal width)
{
    return std::max<qreal>(1, width - ColorKnob::diameter - 2);
}

double GradientValueSliderRules::valueAt(qreal x, qreal width)
{
    return clampedToUnitInterval((x - knobCentreInset) / travel(width));
}

qreal GradientValueSliderRules::knobLeading(double value, qreal width)
{
    return clampedToUnitInterval(value) * travel(width) + 1;
}

std::optional<double> GradientValueSliderRules::keyDelta(int key)
{
    switch (key) {
    case Qt::Key_Left:
    case Qt::Key_Down:
        return -step;
    case Qt::Key_Right:
    case Qt::Key_Up:
        return step;
    default:
        return std::nullopt;
    }
}

std::string GradientValueSliderRules::accessibilityValueText(double value)
{
    return "Hue " + NumberText::whole(value * 100) + "%";
}

GradientValueSlider::GradientValueSlider(LiquidBinding<double> value, std::vector<RGBAColor> gradient, QWidget* parent)
    : QWidget(parent)
    , m_value(std::move(value))
    , m_gradient(std::move(gradient))
    , m_focus(dsCapsuleKeyboardFocus(*this, 0.62, 1.5))
{
    DSAccessible::installFactory();
    setAttribute(Qt::WA_NoSystemBackground);
    setAccessibleName(QString::fromStdString(Localizer::shared().localizedString("Hue")));
}

const std::vector<RGBAColor>& GradientValueSlider::hueColors()
{
    static const std::vector<RGBAColor> colors = [] {
        std::vector<RGBAColor> stops;
        for (int index = 0; index <= 10; ++index)
            stops.push_back(RGBAColor::fromHSB({ 0 + index * 0.1, 1, 1 }, 1).normalized());
        return stops;
    }();
    return colors;
}

void GradientValueSlider::adjust(double delta)
{
    write(value() + delta);
}

std::string GradientValueSlider::accessibilityValueText() const
{
    return GradientValueSliderRules::accessibilityValueText(value());
}

bool GradientValueSlider::isFocusRingShown() const
{
    return m_focus->ringOpacity() > 0;
}

QAccessibleInterface* GradientValueSlider::createAccessibleInterface()
{
    return new DSSliderAccessible(*this,
        { .valueText = [this] { return QString::fromStdString(accessibilityValueText()); },
            .value = [this] { return value(); },
            .minimum = [] { return 0.0; },
            .maximum = [] { return 1.0; },
            .step = [] { return GradientValueSliderRules::step; },
            .increase = [this] { adjust(GradientValueSliderRules::step); },
            .decrease = [this] { adjust(-GradientValueSliderRules::step); } });
}

void GradientValueSlider::write(double value)
{
    m_value.set(clampedToUnitInterval(value));
    update();
}

bool GradientValueSlider::inTrack(QPointF point) const
{
    return DSShapes::capsule(rect()).contains(point);
}

void GradientValueSlider::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF bounds = rect();
    std::vector<DSShapes::GradientStop> stops;
    for (std::size_t index = 0; index < m_gradient.size(); ++index)
        stops.push_back({ m_gradient[index], m_gradient.size() > 1 ? double(index) / double(m_gradient.size() - 1) : 0 });
    painter.setPen(Qt::NoPen);
    painter.setBrush(DSShapes::linearGradient(bounds, { 0, 0.5 }, { 1, 0.5 }, stops));
    painter.drawPath(DSShapes::capsule(bounds));
    const RGBAColor separator = DS::Colors::resolveForDarkAppearance(System::separator);
    DSShapes::strokeInside(painter, bounds, std::min(bounds.width(), bounds.height()) / 2, DS::Colors::withOpacity(separator, 0.3), 1);
    const qreal leading = GradientValueSliderRules::knobLeading(value(), bounds.width());
    ColorKnob { .fill = DS::Colors::white(0.96),
        .border = DS::Colors::withOpacity(DS::Colors::resolveForDarkAppearance(System::label), 0.25),
        .borderWidth = 1,
        .shadow = DS::Colors::black(0.18) }
        .paint(painter, QPointF(leading + ColorKnob::diameter / 2, bounds.height() / 2));
}

void GradientValueSlider::mousePressEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton || !inTrack(event->position()))
        return QWidget::mousePressEvent(event);
    m_dragging = true;
    write(GradientValueSliderRules::valueAt(event->position().x(), width()));
}

void GradientValueSlider::mouseMoveEvent(QMouseEvent* event)
{
    if (!m_dragging || !(event->buttons() & Qt::LeftButton))
        return QWidget::mouseMoveEvent(event);
    write(GradientValueSliderRules::valueAt(event->position().x(), width()));
}

void GradientValueSlider::mouseReleaseEvent(QMouseEvent* event)
{
    if (event->button() == Qt::LeftButton)
        m_dragging = false;
    QWidget::mouseReleaseEvent(event);
}

void GradientValueSlider::keyPressEvent(QKeyEvent* event)
{
    const auto delta = GradientValueSliderRules::keyDelta(event->key());
    if (!delta || event->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier))
        return QWidget::keyPressEvent(event);
    adjust(*delta);
    event->accept();
}

}
