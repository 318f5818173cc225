#include "app/ui/kit/DesignSystem/Components/ColorPicker/SBArea.h"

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

namespace kestrovane {

using DS::Colors::System;

SBAreaRules::Position SBAreaRules::atPoint(QPointF point, QSizeF size)
{
    return { clampedToUnitInterval(point.x() / size.width()), clampedToUnitInterval(1 - point.y() / size.height()) };
}

QPointF SBAreaRules::knobCentre(double saturation, double brightness, QSizeF size)
{
    return { clampedToUnitInterval(saturation) * size.width(), (1 - clampedToUnitInterval(brightness)) * size.height() };
}

std::optional<SBAreaRules::Delta> SBAreaRules::keyDelta(int key)
{
    switch (key) {
    case Qt::Key_Left:
        return Delta { -step, 0 };
    case Qt::Key_Right:
        return Delta { step, 0 };
    case Qt::Key_Down:
        return Delta { 0, -step };
    case Qt::Key_Up:
        return Delta { 0, step };
    default:
        return std::nullopt;
    }
}

std::string SBAreaRules::accessibilityValueText(double saturation, double brightness)
{
    return "Saturation " + NumberText::whole(saturation * 100) + "%, Brightness " + NumberText::whole(brightness * 100) + "%";
}

namespace {

QString increaseBrightnessAction()
{
    return QString::fromStdString(Localizer::shared().localizedString("Increase Brightness"));
}

QString decreaseBrightnessAction()
{
    return QString::fromStdString(Localizer::shared().localizedString("Decrease Brightness"));
}

}

SBArea::SBArea(std::function<double()> hue, LiquidBinding<double> saturation, LiquidBinding<double> brightness, std::function<void()> onChange,
    QWidget* parent)
    : QWidget(parent)
    , m_hue(std::move(hue))
    , m_saturation(std::move(saturation))
    , m_brightness(std::move(brightness))
    , m_onChange(std::move(onChange))
    , m_focus(dsKeyboardFocus(*this, SBAreaRules::cornerRadius, 0.62, 1.5))
{
    DSAccessible::installFactory();
    setAttribute(Qt::WA_NoSystemBackground);
    setAccessibleName(QString::fromStdString(Localizer::shared().localizedString("Saturation and Brightness")));
}

void SBArea::adjust(double saturationDelta, double brightnessDelta)
{
    write(saturation() + saturationDelta, brightness() + brightnessDelta);
}

std::string SBArea::accessibilityValueText() const
{
    return SBAreaRules::accessibilityValueText(saturation(), brightness());
}

bool SBArea::isFocusRingShown() const
{
    return m_focus->ringOpacity() > 0;
}

// Adjustable on the saturation, with two named actions for the brightness.
QAccessibleInterface* SBArea::createAccessibleInterface()
{
    return new DSSliderAccessible(*this,
        { .valueText = [this] { return QString::fromStdString(accessibilityValueText()); },
            .value = [this] { return saturation(); },
            .minimum = [] { return 0.0; },
            .maximum = [] { return 1.0; },
            .step = [] { return SBAreaRules::step; },
            .increase = [this] { adjust(SBAreaRules::step, 0); },
            .decrease = [this] { adjust(-SBAreaRules::step, 0); },
            .namedActions = { { increaseBrightnessAction(), [this] { adjust(0, SBAreaRules::step); } },
                { decreaseBrightnessAction(), [this] { adjust(0, -SBAreaRules::step); } } } });
}

void SBArea::write(double saturation, double brightness)
{
    m_saturation.set(clampedToUnitInterval(saturation));
    m_brightness.set(clampedToUnitInterval(brightness));
    update();
    if (m_onChange)
        m_onChange();
}

void SBArea::follow(QPointF point)
{
    const auto position = SBAreaRules::atPoint(point, size());
    write(position.saturation, position.brightness);
}

void SBArea::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF bounds = rect();
    painter.save();
    painter.setClipPath(DSShapes::roundedRectangle(bounds, SBAreaRules::cornerRadius));
    const RGBAColor pureHue = RGBAColor::fromHSB({ hue(), 1, 1 }, 1).normalized();
    painter.fillRect(bounds, DSShapes::linearGradient(bounds, { 0, 0.5 }, { 1, 0.5 }, { { DS::Colors::white(0.96), 0 }, { pureHue, 1 } }));
    painter.fillRect(bounds, DSShapes::linearGradient(bounds, { 0.5, 0 }, { 0.5, 1 }, { { DS::Colors::clear, 0 }, { DS::Colors::black(), 1 } }));
    const QPointF centre = SBAreaRules::knobCentre(saturation(), brightness(), bounds.size());
    ColorKnob { .fill = RGBAColor::fromHSB({ hue(), saturation(), brightness() }, 1).normalized(),
        .border = DS::Colors::white(0.96),
        .borderWidth = 2,
        .shadow = DS::Colors::black(0.25) }
        .paint(painter, centre);
    painter.restore();
    DSShapes::strokeInside(painter, bounds, SBAreaRules::cornerRadius, DS::Colors::withOpacity(DS::Colors::resolveForDarkAppearance(System::separator), 0.18), 1);
}

void SBArea::mousePressEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton)
        return QWidget::mousePressEvent(event);
    follow(event->position());
}

void SBArea::mouseMoveEvent(QMouseEvent* event)
{
    if (!(event->buttons() & Qt::LeftButton))
        return QWidget::mouseMoveEvent(event);
    follow(event->position());
}

void SBArea::keyPressEvent(QKeyEvent* event)
{
    const auto delta = SBAreaRules::keyDelta(event->key());
    if (!delta || event->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier))
        return QWidget::keyPressEvent(event);
    adjust(delta->saturation, delta->brightness);
    event->accept();
}

}
