#include "app/ui/settings/SettingsPaneStyle.h"

#include "app/ui/kit/DesignSystem/Components/DSButton.h"
#include "app/ui/kit/DesignSystem/DSTypography.h"
#include "app/ui/kit/Utilities/LocalizedText.h"

#include <QBoxLayout>
#include <QLabel>

namespace kestrovane::SettingsPaneStyle {

void useColor(QWidget& widget, DS::Colors::System color)
{
    QPalette palette = widget.palette();
    const QColor resolved = DS::Colors::toQColor(DS::Colors::resolveForDarkAppearance(color));
    palette.setColor(QPalette::WindowText, resolved);
    palette.setColor(QPalette::Text, resolved);
    palette.setColor(QPalette::ButtonText, resolved);
    widget.setPalette(palette);
}

QLabel* rowTitle(const std::string& key)
{
    auto* title = new QLabel(localizedText(key.c_str()));
    title->setTextFormat(Qt::PlainText);
    title->setFont(DS::Typography::body());
    useColor(*title, DS::Colors::System::label);
    return title;
}

void valueText(QLabel& label)
{
    label.setTextFormat(Qt::PlainText);
    label.setFont(DS::Typography::body());
    useColor(label, DS::Colors::System::secondaryLabel);
}

DSButton* textButton(const QString& title, DS::Colors::System tint)
{
    auto* button = new DSButton(DSTextButtonStyle::compact(), title);
    button->setFont(DS::Typography::controlLabel());
    button->setLabelColor(DS::Colors::toQColor(DS::Colors::resolveForDarkAppearance(tint)));
    button->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    return button;
}

QWidget* flexibleField(QWidget* field)
{
    field->setMinimumWidth(minimumFieldWidth);
    field->setMaximumWidth(maximumFieldWidth);
    field->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    auto* holder = new QWidget;
    auto* layout = new QHBoxLayout(holder);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addStretch(1);
    layout->addWidget(field);
    return holder;
}

QWidget* fillingRow(QWidget* filling, QWidget* trailing, int spacing)
{
    auto* holder = new QWidget;
    auto* layout = new QHBoxLayout(holder);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(spacing);
    layout->addWidget(filling, 1);
    layout->addWidget(trailing, 0, Qt::AlignVCenter);
    return holder;
}

QWidget* trailingRow(std::initializer_list<QWidget*> widgets, int spacing)
{
    auto* holder = new QWidget;
    auto* layout = new QHBoxLayout(holder);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(spacing);
    layout->addStretch(1);
    for (QWidget* widget : widgets)
        layout->addWidget(widget, 0, Qt::AlignVCenter);
    return holder;
}

}
