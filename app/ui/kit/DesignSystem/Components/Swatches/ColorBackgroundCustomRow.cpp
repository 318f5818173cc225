#include "app/ui/kit/DesignSystem/Components/Swatches/ColorBackgroundCustomRow.h"

#include "app/ui/kit/DesignSystem/Components/ColorPicker/ColorBackgroundPickerBody.h"
#include "app/ui/kit/DesignSystem/Components/DSHoverAnimation.h"
#include "app/ui/kit/DesignSystem/Components/DSKeyboardFocusModifier.h"
#include "app/ui/kit/DesignSystem/Components/Liquid/LiquidPressableStyle.h"
#include "app/ui/kit/DesignSystem/DSColors.h"
#include "app/ui/kit/DesignSystem/DSGlass.h"
#include "app/ui/kit/DesignSystem/DSShapes.h"
#include "app/ui/kit/DesignSystem/DSTypography.h"
#include "platform/text/Localizer.h"

#include <QPainter>

namespace kestrovane {

ColorBackgroundCustomRow::ColorBackgroundCustomRow(Bindings bindings, ColorBackgroundPickerMode preferredMode, QWidget* parent)
    : QAbstractButton(parent)
    , m_bindings(std::move(bindings))
    , m_preferredMode(preferredMode)
    , m_hover(new DSHoverAnimation(*this, [this] { update(); }))
    , m_focus(dsKeyboardFocus(*this, cornerRadius, 0.62, 1.5, [this] { setPresented(!isPresented()); }))
{
    setObjectName("colorBackground_custom");
    setText(QString::fromStdString(Localizer::shared().localizedString("Custom")));
    setAccessibleName(QString::fromStdString(Localizer::shared().localizedString("Custom background color")));
    setFont(DS::Typography::controlLabel());
    setFixedHeight(rowHeight);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    new LiquidPressable(*this, LiquidPressableStyle { .scale = 0.99 });
    connect(this, &QAbstractButton::clicked, this, [this] { setPresented(!isPresented()); });
}

ColorBackgroundCustomRow::~ColorBackgroundCustomRow()
{
    // The popover lives in the window, not in this row.
    setPresented(false);
}

void ColorBackgroundCustomRow::setPreferredMode(ColorBackgroundPickerMode mode)
{
    m_preferredMode = mode;
}

ColorBackgroundPickerBody* ColorBackgroundCustomRow::picker() const
{
    return m_popover ? static_cast<ColorBackgroundPickerBody*>(m_popover->content()) : nullptr;
}

void ColorBackgroundCustomRow::setPresented(bool presented)
{
    if (presented == isPresented())
        return;
    if (!presented) {
        // Hidden first, so that its fields commit while everything they write to is there, and deleted
        // once the calls under way (its own dismissal among them) have returned.
        DSPopover* closing = m_popover;
        m_popover = nullptr;
        closing->hide();
        closing->deleteLater();
        update();
        return;
    }
    auto* body = new ColorBackgroundPickerBody(m_bindings.solidSelection, m_bindings.gradientSelection, m_bindings.mode, m_preferredMode,
        m_bindings.gradientAngle, m_bindings.onGradientAngleEditingChanged);
    m_popover = new DSPopover(*this, body, ColorBackgroundPickerBody::fixedWidth, [this] { setPresented(false); }, DSPopover::Edge::bottom);
    update();
}

void ColorBackgroundCustomRow::refresh()
{
    if (auto* body = picker())
        body->refresh();
}

bool ColorBackgroundCustomRow::isHovering() const
{
    return m_hover->isHovering();
}

bool ColorBackgroundCustomRow::isFocusRingShown() const
{
    return m_focus->ringOpacity() > 0;
}

QSize ColorBackgroundCustomRow::sizeHint() const
{
    return { QFontMetrics(font()).horizontalAdvance(text()) + 32, rowHeight };
}

void ColorBackgroundCustomRow::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF bounds = rect();
    painter.setPen(Qt::NoPen);
    painter.setBrush(DS::Colors::toQColor(DS::Colors::mix(DS::Glass::cardFill, DS::Glass::cardFillHover, m_hover->amount())));
    painter.drawPath(DSShapes::roundedRectangle(bounds, cornerRadius));
    painter.setPen(DS::Colors::resolved(DS::Colors::System::secondaryLabel));
    painter.setFont(font());
    painter.drawText(bounds, Qt::AlignCenter | Qt::TextSingleLine, text());
}

}
