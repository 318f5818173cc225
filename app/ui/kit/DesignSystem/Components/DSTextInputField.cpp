#include "app/ui/kit/DesignSystem/Components/DSTextInputField.h"

#include "app/ui/kit/DesignSystem/Components/DSFormFieldLabel.h"
#include "app/ui/kit/DesignSystem/Components/DSText.h"
#include "app/ui/kit/DesignSystem/Components/DSTextFieldShell.h"
#include "platform/text/Localizer.h"

#include <QLineEdit>
#include <QPainter>
#include <QVBoxLayout>

namespace kestrovane {

namespace {

QString localized(const std::optional<std::string>& key)
{
    return key ? QString::fromStdString(Localizer::shared().localizedString(*key)) : QString();
}

// The line's text in its colour over a clear background in every state, so that a disabled field
// looks as an enabled one.
QPalette fieldPalette(QPalette palette, const QColor& text)
{
    for (const auto group : { QPalette::Active, QPalette::Inactive, QPalette::Disabled }) {
        palette.setColor(group, QPalette::Text, text);
        palette.setColor(group, QPalette::Base, Qt::transparent);
    }
    return palette;
}

}

// The editable line, without a frame, drawing its placeholder where its text begins.
class DSTextInputField::Editor final : public QLineEdit {
public:
    explicit Editor(const DSTextInputField& field)
        : m_field(field)
    {
    }

protected:
    void paintEvent(QPaintEvent* event) override
    {
        QLineEdit::paintEvent(event);
        const QString placeholder = m_field.shownPlaceholder();
        if (placeholder.isEmpty())
            return;
        QPainter painter(this);
        painter.setFont(m_field.m_settings.font);
        painter.setPen(m_field.m_settings.placeholderColor);
        const QMargins margins = textMargins();
        // Where the line starts its text: its contents, less its margins and the line's own 2 pixels.
        const QRect line = contentsRect().marginsRemoved(margins).adjusted(2, 0, -2, 0);
        const QString shown = QFontMetrics(m_field.m_settings.font).elidedText(placeholder, Qt::ElideRight, line.width());
        painter.drawText(line, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, shown);
    }

private:
    const DSTextInputField& m_field;
};

DSTextInputField::DSTextInputField(Settings settings, QWidget* parent)
    : QWidget(parent)
    , m_settings(std::move(settings))
    , m_placeholder(localized(m_settings.placeholder))
{
    m_editor = new Editor(*this);
    m_editor->setFrame(false);
    m_editor->setFont(m_settings.font);
    m_editor->setPalette(fieldPalette(m_editor->palette(), m_settings.textColor));
    m_editor->setMinimumHeight(m_settings.minHeight);
    m_editor->setAttribute(Qt::WA_MacShowFocusRect, false);
    if (m_settings.isSecure) {
        m_editor->setEchoMode(QLineEdit::Password);
        m_editor->setInputMethodHints(Qt::ImhHiddenText | Qt::ImhSensitiveData | Qt::ImhNoPredictiveText);
    }
    m_editor->setEnabled(!m_settings.isDisabled);
    if (m_settings.fieldAccessibilityLabel)
        m_editor->setAccessibleName(localized(m_settings.fieldAccessibilityLabel));
    setOptionalAccessibilityIdentifier(*m_editor, m_settings.accessibilityIdentifier);
    m_editor->setText(m_settings.text.value());
    connect(m_editor, &QLineEdit::textEdited, this, [this](const QString& text) { m_settings.text.write(text); });

    m_shell = new DSTextFieldShell(m_settings.cornerRadius, QMargins(shellPadding, shellPadding, shellPadding, shellPadding), m_editor);
    auto* labelled = new DSFormFieldLabel(m_settings.label, m_settings.labelFont, m_settings.labelColor, m_settings.labelAccessibilityIdentifier, m_shell);
    m_caption = labelled->caption();
    DS::column(0, this)->addWidget(labelled);
}

QLineEdit* DSTextInputField::editor() const
{
    return m_editor;
}

QString DSTextInputField::shownPlaceholder() const
{
    return m_editor->text().isEmpty() ? m_placeholder : QString();
}

void DSTextInputField::reloadText()
{
    m_editor->setText(m_settings.text.value());
}

}
