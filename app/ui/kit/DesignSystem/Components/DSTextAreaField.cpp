#include "app/ui/kit/DesignSystem/Components/DSTextAreaField.h"

#include <QEvent>
#include <QPainter>
#include <QPlainTextEdit>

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
        painter.setFont(m_field.m_settings.entry.font);
        painter.setPen(m_field.m_settings.entry.placeholderColor);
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
    , m_placeholder(m_settings.entry.localizedPlaceholder())
{
    m_editor = new Editor(*this);
    m_editor->setFixedHeight(m_settings.height);
    // The field follows the editor's focus through a filter, which goes quiet as the field is taken
    // apart: a focus change while its children go never reaches a field that is half gone.
    m_editor->installEventFilter(this);
    reloadText();
    connect(m_editor, &QPlainTextEdit::textChanged, this, [this] {
        if (!m_isLoading)
            m_settings.entry.text.write(m_editor->toPlainText());
        m_editor->viewport()->update();
    });
    const auto framed = m_settings.entry.frame(*this, *m_editor);
    m_shell = framed.shell;
    m_caption = framed.caption;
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
    m_editor->setPlainText(m_settings.entry.text.value());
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
