#include "app/ui/kit/DesignSystem/Components/DSInlineMessage.h"

#include "app/ui/kit/DesignSystem/DSColors.h"
#include "app/ui/kit/DesignSystem/Components/DSText.h"
#include "app/ui/kit/DesignSystem/DSTypography.h"

#include <QBoxLayout>
#include <QLabel>

namespace kestrovane {

DSInlineMessage::DSInlineMessage(const QString& message, const std::string& icon, DS::Tone tone, std::optional<QColor> referenceInfoColor,
    QWidget* parent)
    : DSTonePlate(DS::colors(tone, referenceInfoColor), 8, parent)
{
    auto* layout = DS::row(8, this);
    layout->setContentsMargins(10, 6, 10, 6);
    // Top-aligned beside the first line of the text, which is no taller than the symbol.
    layout->addWidget(DS::symbolLabel(icon, DS::Typography::badge(), colors().foreground), 0, Qt::AlignTop);
    m_message = DS::textLabel(message, DS::Typography::badge(), DS::Colors::resolved(DS::Colors::System::secondaryLabel));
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

}
