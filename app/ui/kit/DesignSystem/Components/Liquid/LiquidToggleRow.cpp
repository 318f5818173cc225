#include "app/ui/kit/DesignSystem/Components/Liquid/LiquidToggleRow.h"

#include "app/ui/kit/DesignSystem/Components/DSKeyboardFocusModifier.h"
#include "app/ui/kit/DesignSystem/Components/DSLeafAccessible.h"
#include "app/ui/kit/DesignSystem/Components/Liquid/LiquidCardBackground.h"
#include "app/ui/kit/DesignSystem/Components/Liquid/LiquidToggle.h"
#include "app/ui/kit/DesignSystem/DSColors.h"
#include "app/ui/kit/DesignSystem/DSHaptics.h"
#include "app/ui/kit/DesignSystem/DSShapes.h"
#include "app/ui/kit/DesignSystem/DSTypography.h"
#include "platform/text/Localizer.h"

#include <QAccessibleWidget>
#include <QMouseEvent>
#include <QPainter>

#include <cmath>

namespace kestrovane {

namespace {

// The row as one button: its title and "On" or "Off"; the switch inside is not shown.
class LiquidToggleRowAccessible final : public DSLeafAccessible {
public:
    explicit LiquidToggleRowAccessible(LiquidToggleRow& row)
        : DSLeafAccessible(&row, QAccessible::Button)
        , m_row(row)
    {
    }


    QString text(QAccessible::Text kind) const override
    {
        switch (kind) {
        case QAccessible::Name:
            return m_row.accessibleName().isEmpty() ? m_row.label() : m_row.accessibleName();
        case QAccessible::Value:
            return m_row.accessibleValue();
        default:
            return QAccessibleWidget::text(kind);
        }
    }

    QStringList actionNames() const override { return QAccessibleWidget::actionNames() << pressAction(); }

    void doAction(const QString& name) override
    {
        if (name == pressAction())
            m_row.toggle();
        else
            QAccessibleWidget::doAction(name);
    }

private:
    LiquidToggleRow& m_row;
};

}

LiquidToggleRow::LiquidToggleRow(const std::string& label, LiquidBinding<bool> on, LiquidControlServices services, QWidget* parent)
    : QWidget(parent)
    , m_label(QString::fromStdString(Localizer::shared().localizedString(label)))
    , m_on(std::move(on))
    , m_services(services)
{
    DSAccessible::installFactory();
    setAttribute(Qt::WA_NoSystemBackground);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    const QMarginsF margin = margins();
    setFixedHeight(int(std::ceil(rowHeight + margin.top() + margin.bottom())));
    // The switch shows the value; the row takes its clicks and flips it.
    m_switch = new LiquidToggle(m_on, m_services, this);
    m_switch->setAttribute(Qt::WA_TransparentForMouseEvents);
    m_switch->setFocusPolicy(Qt::NoFocus);
    m_focus = dsKeyboardFocus(*this, radius, 0.55, 1.5, [this] { toggle(); });
    m_focus->setRingInsets(margin);
}

QMarginsF LiquidToggleRow::margins() const
{
    return LiquidCardBackground::shadowReach(devicePixelRatioF());
}

QRectF LiquidToggleRow::cardRect() const
{
    return QRectF(rect()).marginsRemoved(margins());
}

bool LiquidToggleRow::isOn() const
{
    return m_on.get();
}

void LiquidToggleRow::toggle()
{
    m_services.hapticsOrShared().perform(DSHaptics::Pattern::levelChange);
    m_on.set(!m_on.get());
    refreshValue();
}

void LiquidToggleRow::refreshValue()
{
    m_switch->refreshValue();
    update();
}

QString LiquidToggleRow::accessibleValue() const
{
    return QString::fromStdString(Localizer::shared().localizedString(isOn() ? "On" : "Off"));
}

QAccessibleInterface* LiquidToggleRow::createAccessibleInterface()
{
    return new LiquidToggleRowAccessible(*this);
}

QSize LiquidToggleRow::sizeHint() const
{
    const QFontMetricsF metrics(DS::Typography::controlLabel());
    const QMarginsF margin = margins();
    const qreal width = 2 * padding + metrics.horizontalAdvance(m_label) + spacing + LiquidToggle::switchSize.width() + margin.left() + margin.right();
    return { int(std::ceil(width)), height() };
}

bool LiquidToggleRow::inHitShape(QPointF point) const
{
    return DSShapes::roundedRectangle(cardRect(), radius).contains(point);
}

void LiquidToggleRow::mousePressEvent(QMouseEvent* event)
{
    m_pressed = event->button() == Qt::LeftButton && inHitShape(event->position());
    if (!m_pressed)
        event->ignore();
}

void LiquidToggleRow::mouseReleaseEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton || !m_pressed) {
        event->ignore();
        return;
    }
    m_pressed = false;
    // A click is a press and a release both on the card.
    if (inHitShape(event->position()))
        toggle();
}

void LiquidToggleRow::resizeEvent(QResizeEvent* event)
{
    const QRectF card = cardRect();
    const QSize size = LiquidToggle::switchSize;
    m_switch->move(int(std::round(card.right() - padding - size.width())), int(std::round(card.center().y() - size.height() / 2.0)));
    QWidget::resizeEvent(event);
}

void LiquidToggleRow::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF card = cardRect();
    LiquidCardBackground { .radius = radius }.paint(painter, card);
    const QFont font = DS::Typography::controlLabel();
    painter.setFont(font);
    painter.setPen(DS::Colors::resolved(DS::Colors::System::label));
    const qreal titleWidth = std::max<qreal>(card.width() - 2 * padding - spacing - LiquidToggle::switchSize.width(), 0);
    const QRectF title(card.left() + padding, card.top(), titleWidth, card.height());
    painter.drawText(title, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine,
        QFontMetricsF(font).elidedText(m_label, Qt::ElideRight, titleWidth));
}

}
