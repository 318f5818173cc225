#include "app/ui/kit/DSInlineMessage.h"

#include "app/ui/kit/DSColors.h"
#include "app/ui/kit/DSText.h"
#include "app/ui/kit/DSTypography.h"

#include <QBoxLayout>
#include <QLabel>
#include <QPainter>

namespace kestrovane {

DSInlineMessage::DSInlineMessage(const QString& message, std::string icon, DS::Tone tone, std::optional<QColor> referenceInfoColor,
    QWidget* parent)
    : QWidget(parent)
{
    const auto colours = DS::colors(tone, referenceInfoColor);
    m_fill = colours.fill;
    m_stroke = colours.stroke;
    auto* layout = DS::row(8, this);
    layout->setContentsMargins(10, 6, 10, 6);
    // Top-aligned beside the first line of the text, which is no taller than the symbol.
    layout->addWidget(DS::symbolLabel(icon, DS::Typography::badge(), colours.foreground), 0, Qt::AlignTop);
    m_message = DS::textLabel(message, DS::Typography::badge(), DS::Colors::resolveForDarkAppearance(DS::Colors::System::secondaryLabel));
    m_message->setObjectName("message");
    layout->addWidget(m_message, 1);
    setAccessibleName(message);
}

void DSInlineMessage::setMessage(const QString& message)
{
    m_message->setText(message);
    setAccessibleName(message);
}

QString DSInlineMessage::message() const
{
    return m_message->text();
}

void DSInlineMessage::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(m_stroke, 1));
    painter.setBrush(m_fill);
    painter.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 7.5, 7.5);
}

}
