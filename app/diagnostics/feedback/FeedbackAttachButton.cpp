#include "app/diagnostics/feedback/FeedbackAttachButton.h"

#include "app/ui/kit/DesignSystem/Components/DSHoverAnimation.h"
#include "app/ui/kit/DesignSystem/Components/DSKeyboardFocusModifier.h"
#include "app/ui/kit/DesignSystem/Components/HoverHighlight.h"
#include "app/ui/kit/DesignSystem/DSColors.h"
#include "app/ui/kit/DesignSystem/DSMotion.h"
#include "app/ui/kit/DesignSystem/DSTypography.h"
#include "app/ui/kit/Utilities/LocalizedText.h"

#include <QPainter>

#include <algorithm>

namespace kestrovane {

namespace {

constexpr const char* symbolName = "paperclip";

}

FeedbackAttachButton::FeedbackAttachButton(QWidget* parent)
    : QAbstractButton(parent)
    , m_hover(new DSHoverAnimation(*this, DS::Motion::hover, [this] { update(); }))
{
    setObjectName(QStringLiteral("feedback_attachImage"));
    setText(localizedText("Attach Image…"));
    setAccessibleName(text());
    setFocusPolicy(Qt::StrongFocus);
    setCursor(Qt::ArrowCursor);
    hoverHighlight(*this, cornerRadius);
    dsKeyboardFocus(*this, cornerRadius, 0.62, 1.5, [this] { click(); });
}

QFont FeedbackAttachButton::labelFont() const
{
    QFont font = DS::Typography::body();
    font.setWeight(QFont::DemiBold);
    return font;
}

QColor FeedbackAttachButton::labelColor() const
{
    return DS::Colors::toQColor(DS::Colors::mix(DS::Colors::resolveForDarkAppearance(DS::Colors::System::tertiaryLabel),
        DS::Colors::resolveForDarkAppearance(DS::Colors::System::secondaryLabel), std::clamp(m_hover->amount(), 0.0, 1.0)));
}

void FeedbackAttachButton::followMotion(const MotionPreferences& motion)
{
    m_hover->followMotion(motion);
}

QSize FeedbackAttachButton::sizeHint() const
{
    const QFontMetrics metrics(labelFont());
    const int symbolSide = metrics.height();
    const int width = symbolSide + spacing + metrics.horizontalAdvance(text()) + 2 * horizontalPadding;
    return { width, std::max(minHeight, metrics.height() + 2 * verticalPadding) };
}

void FeedbackAttachButton::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QFont font = labelFont();
    const QColor color = labelColor();
    const QFontMetrics metrics(font);
    const QPixmap symbol = DS::Icon::symbol(symbolName, font, color, devicePixelRatioF());
    const QSizeF symbolSize = symbol.deviceIndependentSize();
    const qreal contentWidth = symbolSize.width() + spacing + metrics.horizontalAdvance(text());
    qreal x = (width() - contentWidth) / 2;
    painter.drawPixmap(QPointF(x, (height() - symbolSize.height()) / 2), symbol);
    x += symbolSize.width() + spacing;
    painter.setFont(font);
    painter.setPen(color);
    painter.drawText(QRectF(x, 0, width() - x, height()), Qt::AlignVCenter | Qt::AlignLeft | Qt::TextSingleLine, text());
}

}
