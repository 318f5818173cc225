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
    const QFont font = DS::Typography::badge();
    auto* layout = DS::row(8, this);
    layout->setContentsMargins(10, 6, 10, 6);
    // Symbol and text share the font, so their first baselines meet when the symbol stands centred in
    // a box as tall as the text's first line, at the top beside it.
    auto* symbol = DS::symbolLabel(icon, font, colors().foreground);
    symbol->setObjectName("icon");
    symbol->setAlignment(Qt::AlignCenter);
    symbol->setFixedHeight(QFontMetrics(font).height());
    layout->addWidget(symbol, 0, Qt::AlignTop);
    m_message = DS::textLabel(message, font, DS::Colors::resolved(DS::Colors::System::secondaryLabel));
    m_message->setObjectName("message");
    m_message->setAlignment(Qt::AlignLeading | Qt::AlignTop);
    // Wider wherever it may be, keeping its height for the width it gets.
    QSizePolicy policy = m_message->sizePolicy();
    policy.setHorizontalPolicy(QSizePolicy::Expanding);
    m_message->setSizePolicy(policy);
    layout->addWidget(m_message, 1);
    QSizePolicy plate(QSizePolicy::Expanding, QSizePolicy::Preferred);
    plate.setHeightForWidth(true);
    setSizePolicy(plate);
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
