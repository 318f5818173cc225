#include "app/diagnostics/feedback/FeedbackAttachmentRemoveButton.h"

#include "app/ui/kit/DesignSystem/Components/DSButtonLook.h"
#include "app/ui/kit/DesignSystem/Components/DSIconButtonStyle.h"
#include "app/ui/kit/DesignSystem/DSColors.h"
#include "app/ui/kit/DesignSystem/DSTypography.h"
#include "app/ui/kit/Utilities/LocalizedText.h"

#include <QPainter>

namespace kestrovane {

FeedbackAttachmentRemoveButton::FeedbackAttachmentRemoveButton(const std::string& fileName, std::function<void()> action, QWidget* parent)
    : QAbstractButton(parent)
{
    setToolTip(localizedText("Remove"));
    setAccessibleName(localizedText("Remove") + QLatin1Char(' ') + QString::fromStdString(fileName));
    setFixedSize(side, side);
    setFocusPolicy(Qt::StrongFocus);
    connect(this, &QAbstractButton::clicked, this, [action = std::move(action)] {
        if (action)
            action();
    });
}

void FeedbackAttachmentRemoveButton::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const DSIconButtonStyle style { .cornerRadius = 8, .size = side, .isActive = m_isHovering, .tone = DS::Tone::danger };
    const DSButtonLook look = style.look(isDown());
    const QRectF body = rect();
    look.paintBody(painter, body);
    QFont font;
    font.setPixelSize(12);
    font.setWeight(QFont::DemiBold);
    const auto color = DS::Colors::toQColor(DS::Colors::resolveForDarkAppearance(m_isHovering ? DS::Colors::System::red : DS::Colors::System::secondaryLabel));
    const QPixmap symbol = DS::Icon::symbol("trash", font, color, devicePixelRatioF());
    const QSizeF size = symbol.deviceIndependentSize();
    painter.drawPixmap(QPointF(body.center().x() - size.width() / 2, body.center().y() - size.height() / 2), symbol);
}

void FeedbackAttachmentRemoveButton::enterEvent(QEnterEvent* event)
{
    QAbstractButton::enterEvent(event);
    m_isHovering = true;
    update();
}

void FeedbackAttachmentRemoveButton::leaveEvent(QEvent* event)
{
    QAbstractButton::leaveEvent(event);
    m_isHovering = false;
    update();
}

}
