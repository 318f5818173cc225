#include "app/ui/kit/DesignSystem/Components/DSTextInputField.h"

#include "platform/text/Localizer.h"

#include <QLineEdit>
#include <QPainter>

namespace kestrovane {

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
        painter.setFont(m_field.m_settings.entry.font);
        painter.setPen(m_field.m_settings.entry.placeholderColor);
        const QMargins margins = textMargins();
        // Where the line starts its text: its contents, less its margins and the line's own 2 pixels.
        const QRect line = contentsRect().marginsRemoved(margins).adjusted(2, 0, -2, 0);
        const QString shown = QFontMetrics(m_field.m_settings.entry.font).elidedText(placeholder, Qt::ElideRight, line.width());
        painter.drawText(line, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, shown);
    }

private:
    const DSTextInputField& m_field;
};

DSTextInputField::DSTextInputField(Settings settings, QWidget* parent)
    : QWidget(parent)
    , m_settings(std::move(settings))
    , m_placeholder(m_settings.entry.localizedPlaceholder())
{
    m_editor = new Editor(*this);
    m_editor->setFrame(false);
    m_editor->setMinimumHeight(m_settings.minHeight);
    if (m_settings.isSecure) {
        m_editor->setEchoMode(QLineEdit::Password);
        m_editor->setInputMethodHints(Qt::ImhHiddenText | Qt::ImhSensitiveData | Qt::ImhNoPredictiveText);
    }
    m_editor->setEnabled(!m_settings.isDisabled);
    if (m_settings.fieldAccessibilityLabel)
        m_editor->setAccessibleName(QString::fromStdString(Localizer::shared().localizedString(*m_settings.fieldAccessibilityLabel)));
    m_editor->setText(m_settings.entry.text.value());
    connect(m_editor, &QLineEdit::textEdited, this, [this](const QString& text) { m_settings.entry.text.write(text); });
    const auto framed = m_settings.entry.frame(*this, *m_editor);
    m_shell = framed.shell;
    m_caption = framed.caption;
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
    m_editor->setText(m_settings.entry.text.value());
}

}
