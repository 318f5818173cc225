#include "app/ui/kit/DesignSystem/Components/DSTextAreaField.h"

#include "app/ui/kit/DesignSystem/Components/DSFormFieldLabel.h"
#include "app/ui/kit/DesignSystem/Components/DSText.h"
#include "app/ui/kit/DesignSystem/Components/DSTextFieldShell.h"
#include "platform/text/Localizer.h"

#include <QPainter>
#include <QPlainTextEdit>
#include <QVBoxLayout>

namespace kestrovane {

// The editor, clear over the shell, painting the placeholder over its first line.
class DSTextAreaField::Editor final : public QPlainTextEdit {
public:
    explicit Editor(DSTextAreaField& field)
        : m_field(field)
    {
        setFrameShape(QFrame::NoFrame);
        viewport()->setAutoFillBackground(false);
        setAutoFillBackground(false);
        // The document's margin of 4 on every side, and 4 more above: the first line begins 8 down
        // and 4 in, where the placeholder is.
        document()->setDocumentMargin(placeholderOffset.x());
        setViewportMargins(0, placeholderOffset.y() - placeholderOffset.x(), 0, 0);
    }

protected:
    void paintEvent(QPaintEvent* event) override
    {
        QPlainTextEdit::paintEvent(event);
        const QString placeholder = m_field.shownPlaceholder();
        if (placeholder.isEmpty())
            return;
        QPainter painter(viewport());
        painter.setFont(m_field.m_settings.font);
        painter.setPen(m_field.m_settings.placeholderColor);
        // In the viewport, which starts below the margin above it.
        const QRect area = viewport()->rect().adjusted(placeholderOffset.x(), placeholderOffset.x(), -placeholderOffset.x(), 0);
        painter.drawText(area, Qt::AlignLeft | Qt::AlignTop | Qt::TextWordWrap, placeholder);
    }

private:
    DSTextAreaField& m_field;
};

DSTextAreaField::DSTextAreaField(Settings settings, QWidget* parent)
    : QWidget(parent)
    , m_settings(std::move(settings))
    , m_placeholder(m_settings.placeholder ? QString::fromStdString(Localizer::shared().localizedString(*m_settings.placeholder)) : QString())
{
    m_editor = new Editor(*this);
    m_editor->setFont(m_settings.font);
    QPalette palette = m_editor->palette();
    for (const auto group : { QPalette::Active, QPalette::Inactive, QPalette::Disabled }) {
        palette.setColor(group, QPalette::Text, m_settings.textColor);
        palette.setColor(group, QPalette::Base, Qt::transparent);
    }
    m_editor->setPalette(palette);
    m_editor->setFixedHeight(m_settings.height);
    m_editor->setAttribute(Qt::WA_MacShowFocusRect, false);
    setOptionalAccessibilityIdentifier(*m_editor, m_settings.accessibilityIdentifier);
    // The field follows the editor's focus through a filter, which goes quiet as the field is taken
    // apart: a focus change while its children go never reaches a field that is half gone.
    m_editor->installEventFilter(this);
    reloadText();
    connect(m_editor, &QPlainTextEdit::textChanged, this, [this] {
        if (!m_isLoading)
            m_settings.text.write(m_editor->toPlainText());
        m_editor->viewport()->update();
    });

    m_shell = new DSTextFieldShell(m_settings.cornerRadius, QMargins(shellPadding, shellPadding, shellPadding, shellPadding), m_editor);
    auto* labelled = new DSFormFieldLabel(m_settings.label, m_settings.labelFont, m_settings.labelColor, m_settings.labelAccessibilityIdentifier, m_shell);
    m_caption = labelled->caption();
    DS::column(0, this)->addWidget(labelled);
}

QPlainTextEdit* DSTextAreaField::editor() const
{
    return m_editor;
}

QString DSTextAreaField::shownPlaceholder() const
{
    if (!m_editor->document()->isEmpty() || (m_settings.hidePlaceholderWhileFocused && m_isFocused))
        return {};
    return m_placeholder;
}

void DSTextAreaField::reloadText()
{
    m_isLoading = true;
    m_editor->setPlainText(m_settings.text.value());
    m_isLoading = false;
}

bool DSTextAreaField::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_editor && (event->type() == QEvent::FocusIn || event->type() == QEvent::FocusOut))
        setFocused(event->type() == QEvent::FocusIn);
    return false;
}

void DSTextAreaField::setFocused(bool focused)
{
    if (m_isFocused == focused)
        return;
    m_isFocused = focused;
    m_editor->viewport()->update();
}

}
