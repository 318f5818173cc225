#include "app/ui/settings/SettingsSidebarOptionButton.h"

#include "app/ui/kit/DesignSystem/Components/DSHoverAnimation.h"
#include "app/ui/kit/DesignSystem/Components/DSKeyboardFocusModifier.h"
#include "app/ui/kit/DesignSystem/DSMotion.h"
#include "app/ui/kit/DesignSystem/DSMovement.h"
#include "app/ui/settings/SettingsSurface.h"

#include <QBoxLayout>
#include <QPainter>
#include <QPainterPath>

namespace kestrovane {

SettingsSidebarOptionButton::SettingsSidebarOptionButton(std::initializer_list<QWidget*> label, QWidget* parent)
    : QAbstractButton(parent)
    , m_hover(new DSHoverAnimation(*this, [this] { update(); }))
    , m_selection(new DSMovementAnimator(0, [this](double) { update(); }, this))
{
    setCursor(Qt::ArrowCursor);
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(horizontalPadding, 0, horizontalPadding, 0);
    row->setSpacing(labelSpacing);
    for (QWidget* piece : label) {
        piece->setAttribute(Qt::WA_TransparentForMouseEvents);
        row->addWidget(piece, 0, Qt::AlignVCenter);
    }
    row->addStretch(1);
    setMinimumHeight(minHeight);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    dsKeyboardFocus(*this, cornerRadius, 0.62, 1.5, [this] { click(); });
    applyTextColor();
}

void SettingsSidebarOptionButton::setSelected(bool selected)
{
    if (selected == m_selected)
        return;
    m_selected = selected;
    // A row that is not on screen yet starts in its state; a shown one moves there.
    if (isVisible())
        m_selection->animateTo(selected ? 1 : 0, DS::Motion::hover);
    else
        m_selection->jumpTo(selected ? 1 : 0);
    applyTextColor();
}

bool SettingsSidebarOptionButton::isHovering() const
{
    return m_hover->isHovering();
}

QSize SettingsSidebarOptionButton::sizeHint() const
{
    return layout()->sizeHint().expandedTo({ 0, minHeight });
}

QSize SettingsSidebarOptionButton::minimumSizeHint() const
{
    return layout()->minimumSize().expandedTo({ 0, minHeight });
}

void SettingsSidebarOptionButton::paintEvent(QPaintEvent*)
{
    const double selected = m_selection->value();
    const double hovered = m_hover->amount() * (1 - selected);
    QColor fill = SettingsSurface::tabFill(true, false);
    fill.setAlphaF(static_cast<float>(fill.alphaF() * selected + SettingsSurface::tabFill(false, true).alphaF() * hovered));
    if (fill.alphaF() <= 0)
        return;
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath shape;
    shape.addRoundedRect(QRectF(rect()), cornerRadius, cornerRadius);
    painter.fillPath(shape, fill);
}

void SettingsSidebarOptionButton::applyTextColor()
{
    QPalette text = palette();
    text.setColor(QPalette::WindowText, SettingsSurface::tabText(m_selected));
    setPalette(text);
}

}
