#include "app/ui/kit/DesignSystem/Components/Liquid/LiquidSegment.h"

#include "app/ui/kit/DesignSystem/Components/DSKeyboardFocusModifier.h"
#include "app/ui/kit/DesignSystem/Components/Liquid/LiquidPressableStyle.h"
#include "app/ui/kit/DesignSystem/Components/Liquid/LiquidSegmentedControl.h"
#include "platform/text/Localizer.h"

#include <QAccessibleWidget>
#include <QPainter>

namespace kestrovane {

namespace {

// A segment for assistive technology: a button with its title, whose value says whether it is the
// selected one.
class LiquidSegmentAccessible final : public QAccessibleWidget {
public:
    explicit LiquidSegmentAccessible(LiquidSegment& segment)
        : QAccessibleWidget(&segment, QAccessible::Button)
        , m_segment(segment)
    {
    }

    QString text(QAccessible::Text kind) const override
    {
        switch (kind) {
        case QAccessible::Name:
            return m_segment.accessibleName().isEmpty() ? m_segment.text() : m_segment.accessibleName();
        case QAccessible::Value:
            return m_segment.accessibleValue();
        default:
            return QAccessibleWidget::text(kind);
        }
    }

    QStringList actionNames() const override { return QAccessibleWidget::actionNames() << pressAction(); }

    void doAction(const QString& name) override
    {
        if (name == pressAction())
            m_segment.click();
        else
            QAccessibleWidget::doAction(name);
    }

private:
    LiquidSegment& m_segment;
};

}

LiquidSegment::LiquidSegment(LiquidSegmentedControlView& control, std::size_t index, const QString& title, QMarginsF outerPadding)
    : QAbstractButton(&control)
    , m_control(control)
    , m_index(index)
    , m_outerPadding(outerPadding)
{
    DSAccessible::installFactory();
    setText(title);
    setAttribute(Qt::WA_Hover);
    setAttribute(Qt::WA_NoSystemBackground);
    const LiquidSegmentedMetrics& metrics = control.metrics();
    // The ring lies 2 points inside the title's frame at the sides and 3 above and below.
    m_focus = dsKeyboardFocus(*this, metrics.thumbRadius, 0.62, 1.5, [this] { m_control.select(m_index); });
    m_focus->setRingInsets(outerPadding + QMarginsF(2, 3, 2, 3));
    new LiquidPressable(*this, LiquidPressableStyle { .scale = 0.97 });
    connect(this, &QAbstractButton::clicked, this, [this] { m_control.select(m_index); });
}

QRectF LiquidSegment::labelFrame() const
{
    return QRectF(rect()).marginsRemoved(m_outerPadding);
}

QString LiquidSegment::accessibleValue() const
{
    const std::string_view value = m_control.isSelected(m_index) ? "Selected" : "Not selected";
    return QString::fromStdString(Localizer::shared().localizedString(value));
}

QAccessibleInterface* LiquidSegment::createAccessibleInterface()
{
    return new LiquidSegmentAccessible(*this);
}

void LiquidSegment::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setFont(m_control.metrics().labelFont);
    painter.setPen(m_control.textColor(m_index));
    const QRectF frame = labelFrame();
    const QString shown = painter.fontMetrics().elidedText(text(), Qt::ElideRight, int(frame.width()));
    painter.drawText(frame, Qt::AlignCenter | Qt::TextSingleLine, shown);
}

void LiquidSegment::enterEvent(QEnterEvent* event)
{
    m_control.hoverEntered(m_index);
    QAbstractButton::enterEvent(event);
}

void LiquidSegment::leaveEvent(QEvent* event)
{
    m_control.hoverLeft(m_index);
    QAbstractButton::leaveEvent(event);
}

}
