#include "app/ui/kit/DesignSystem/Components/DSFormFieldLabel.h"

#include "app/ui/kit/DesignSystem/Components/DSText.h"
#include "platform/text/Localizer.h"

#include <QLabel>
#include <QVBoxLayout>

namespace kestrovane {

void setOptionalAccessibilityIdentifier(QWidget& widget, const std::optional<QString>& identifier)
{
    if (identifier && !identifier->isEmpty())
        widget.setObjectName(*identifier);
}

DSFormFieldLabel::DSFormFieldLabel(const std::optional<std::string>& label, const QFont& font, const QColor& color,
    const std::optional<QString>& accessibilityIdentifier, QWidget* content, QWidget* parent)
    : QWidget(parent)
    , m_content(content)
{
    auto* layout = DS::column(captionSpacing, this);
    if (label) {
        m_caption = DS::textLabel(QString::fromStdString(Localizer::shared().localizedString(*label)), font, color);
        setOptionalAccessibilityIdentifier(*m_caption, accessibilityIdentifier);
        layout->addWidget(m_caption, 0, Qt::AlignLeading);
    }
    layout->addWidget(content);
}

}
