#include "app/ui/editor/captions/CaptionAppearanceSampleButton.h"

#include "app/render/captions/CaptionRenderer.h"
#include "app/ui/kit/DesignSystem/Components/DSFocusRingVisibility.h"
#include "app/ui/kit/DesignSystem/Components/DSHoverAnimation.h"
#include "app/ui/kit/DesignSystem/Components/Liquid/LiquidCardBackground.h"
#include "app/ui/kit/DesignSystem/DSColors.h"
#include "app/ui/kit/DesignSystem/DSGlass.h"
#include "app/ui/kit/DesignSystem/DSMotion.h"
#include "app/ui/kit/Utilities/LocalizedText.h"

#include <QKeyEvent>
#include <QPainter>
#include <QPainterPath>

namespace kestrovane {

CaptionAppearanceSampleButton::CaptionAppearanceSampleButton(CaptionAppearance appearance, const char* label, QWidget* parent)
    : QAbstractButton(parent)
    , m_appearance(std::move(appearance))
    , m_hover(new DSHoverAnimation(*this, DS::Glass::Motion::hoverIn, DS::Glass::Motion::hoverOut, [this] { update(); }))
{
    setText(localizedText(label));
    setToolTip(text());
    setAccessibleName(text());
    setFocusPolicy(Qt::StrongFocus);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    setCheckable(false);
}

std::optional<QImage> CaptionAppearanceSampleButton::renderSample(const CaptionAppearance& appearance)
{
    auto raster = CaptionRenderer::render("Aa", Size { 1080, 1080 }, 2, std::nullopt, std::nullopt, appearance);
    if (!raster || raster->image.isNull())
        return std::nullopt;
    return raster->image;
}

void CaptionAppearanceSampleButton::setAppearance(const CaptionAppearance& appearance)
{
    if (appearance == m_appearance && m_hasRendered)
        return;
    m_appearance = appearance;
    m_hasRendered = false;
    if (isVisible()) {
        m_sample = renderSample(m_appearance);
        m_hasRendered = true;
        update();
    }
}

void CaptionAppearanceSampleButton::setSelected(bool selected)
{
    if (m_isSelected == selected)
        return;
    m_isSelected = selected;
    // Read out as the chosen one.
    setAccessibleDescription(selected ? localizedText("Selected") : QString());
    update();
}

bool CaptionAppearanceSampleButton::isHovered() const
{
    return m_hover->isHovering();
}

double CaptionAppearanceSampleButton::hoverAmount() const
{
    return m_hover->amount();
}

void CaptionAppearanceSampleButton::followMotion(const MotionPreferences& motion)
{
    m_hover->followMotion(motion);
}

bool CaptionAppearanceSampleButton::isFocusRingShown() const
{
    return hasFocus() && DSFocusRingVisibility::shared().isKeyboardFocusVisible();
}

QSize CaptionAppearanceSampleButton::sizeHint() const
{
    return { 60, cardHeight };
}

void CaptionAppearanceSampleButton::showEvent(QShowEvent* event)
{
    QAbstractButton::showEvent(event);
    if (!m_hasRendered) {
        m_sample = renderSample(m_appearance);
        m_hasRendered = true;
    }
}

void CaptionAppearanceSampleButton::keyPressEvent(QKeyEvent* event)
{
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter || event->key() == Qt::Key_Space) {
        click();
        return event->accept();
    }
    QAbstractButton::keyPressEvent(event);
}

void CaptionAppearanceSampleButton::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    // Pressed, the card shrinks a little about its centre.
    const qreal scale = isDown() ? 0.97 : 1.0;
    painter.translate(width() / 2.0, height() / 2.0);
    painter.scale(scale, scale);
    painter.translate(-width() / 2.0, -height() / 2.0);
    const QRectF bounds = QRectF(rect()).adjusted(1, 1, -1, -1);
    LiquidCardBackground { .radius = cornerRadius, .active = m_isSelected }.paint(painter, bounds, m_hover->amount());
    if (m_sample) {
        QSizeF size = m_sample->size();
        size.scale(bounds.width() - 8, sampleHeight, Qt::KeepAspectRatio);
        painter.drawImage(QRectF(bounds.center() - QPointF(size.width() / 2, size.height() / 2), size), *m_sample);
    }
    if (isFocusRingShown()) {
        QColor ring = DS::Colors::toQColor(DS::Glass::Surface::activeBorder);
        ring.setAlphaF(float(ring.alphaF() * 0.62));
        painter.setPen(QPen(ring, 1.5));
        painter.setBrush(Qt::NoBrush);
        painter.drawRoundedRect(bounds.adjusted(0.75, 0.75, -0.75, -0.75), cornerRadius - 0.75, cornerRadius - 0.75);
    }
}

}
