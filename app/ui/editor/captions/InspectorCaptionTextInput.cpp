#include "app/ui/editor/captions/InspectorCaptionTextInput.h"

#include "app/ui/editor/captions/CaptionNativeMenu.h"
#include "platform/text/GraphemeCount.h"

#include <QAbstractTextDocumentLayout>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QMenu>
#include <QMimeData>
#include <QTextBlock>

#include <cmath>
#include <memory>

namespace kestrovane {

InspectorCaptionTextInput::InspectorCaptionTextInput(QWidget* parent)
    : QPlainTextEdit(parent)
{
    setTabChangesFocus(false);
    setLineWrapMode(QPlainTextEdit::WidgetWidth);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setFrameShape(QFrame::NoFrame);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    viewport()->setAutoFillBackground(false);
    setBackgroundVisible(false);
    document()->setDocumentMargin(0);
    connect(this, &QPlainTextEdit::textChanged, this, [this] { updateHeight(); });
    connect(this, &QPlainTextEdit::cursorPositionChanged, this, [this] { reportCaret(); });
    updateHeight();
}

void InspectorCaptionTextInput::setText(const QString& text)
{
    if (text == toPlainText())
        return;
    const int position = textCursor().position();
    setPlainText(text);
    auto cursor = textCursor();
    cursor.setPosition(std::min(position, int(text.size())));
    setTextCursor(cursor);
}

int InspectorCaptionTextInput::idealHeight() const
{
    const auto lines = std::max(1, int(std::ceil(document()->documentLayout()->documentSize().height())));
    const int lineHeight = fontMetrics().lineSpacing();
    const int margins = contentsMargins().top() + contentsMargins().bottom();
    return std::max(lines * lineHeight, lineHeight) + margins;
}

QSize InspectorCaptionTextInput::sizeHint() const
{
    return { QPlainTextEdit::sizeHint().width(), idealHeight() };
}

QSize InspectorCaptionTextInput::minimumSizeHint() const
{
    return { 0, idealHeight() };
}

void InspectorCaptionTextInput::updateHeight()
{
    const int height = idealHeight();
    if (height != this->height())
        setFixedHeight(height);
}

void InspectorCaptionTextInput::resizeEvent(QResizeEvent* event)
{
    QPlainTextEdit::resizeEvent(event);
    // The line count follows the width.
    updateHeight();
}

void InspectorCaptionTextInput::reportCaret()
{
    if (!m_handlers.onCaretChange)
        return;
    if (!m_identity || !hasFocus())
        return m_handlers.onCaretChange(std::nullopt);
    const auto text = toPlainText();
    const auto before = text.left(textCursor().position()).toStdString();
    m_handlers.onCaretChange(CaptionCaretSnapshot { m_identity->first, m_identity->second, text.toStdString(),
        CaptionTextOffset { std::int64_t(graphemeCount(before)) } });
}

bool InspectorCaptionTextInput::commitComposition()
{
    if (m_preedit.isEmpty())
        return true;
    // What is being composed becomes text, as the input method would commit it.
    QInputMethodEvent commit;
    commit.setCommitString(m_preedit);
    inputMethodEvent(&commit);
    return m_preedit.isEmpty();
}

void InspectorCaptionTextInput::inputMethodEvent(QInputMethodEvent* event)
{
    QPlainTextEdit::inputMethodEvent(event);
    const bool wasComposing = isComposing();
    m_preedit = event->preeditString();
    if (m_handlers.onCompositionHandler && (wasComposing || isComposing())) {
        if (isComposing())
            m_handlers.onCompositionHandler([this] { return commitComposition(); }, true);
        else
            m_handlers.onCompositionHandler({}, false);
    }
}

void InspectorCaptionTextInput::keyPressEvent(QKeyEvent* event)
{
    if (isComposing())
        return QPlainTextEdit::keyPressEvent(event);
    const auto modifiers = event->modifiers();
    switch (event->key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
        if (modifiers & (Qt::ShiftModifier | Qt::AltModifier)) {
            insertPlainText(QStringLiteral("\n"));
            return;
        }
        if (m_handlers.onCommit)
            m_handlers.onCommit();
        clearFocus();
        return;
    case Qt::Key_Escape:
        if (m_handlers.onCancel)
            m_handlers.onCancel();
        else if (m_handlers.onCommit)
            m_handlers.onCommit();
        clearFocus();
        return;
    case Qt::Key_Tab:
    case Qt::Key_Backtab: {
        const bool forward = event->key() == Qt::Key_Tab && !(modifiers & Qt::ShiftModifier);
        if (!m_handlers.onNavigate || !m_handlers.onNavigate(forward ? 1 : -1))
            QPlainTextEdit::focusNextPrevChild(forward);
        return;
    }
    default:
        QPlainTextEdit::keyPressEvent(event);
    }
}

bool InspectorCaptionTextInput::focusNextPrevChild(bool next)
{
    // Tab is ours (keyPressEvent); other ways of moving focus leave the field as usual.
    return QPlainTextEdit::focusNextPrevChild(next);
}

void InspectorCaptionTextInput::mousePressEvent(QMouseEvent* event)
{
    if (!hasFocus() && m_handlers.onSelect && !m_handlers.onSelect())
        return event->ignore();
    QPlainTextEdit::mousePressEvent(event);
}

void InspectorCaptionTextInput::focusInEvent(QFocusEvent* event)
{
    QPlainTextEdit::focusInEvent(event);
    if (m_handlers.onFocusChange)
        m_handlers.onFocusChange(true);
    reportCaret();
}

void InspectorCaptionTextInput::focusOutEvent(QFocusEvent* event)
{
    QPlainTextEdit::focusOutEvent(event);
    // A context menu takes the focus for a moment; the field keeps editing.
    if (event->reason() == Qt::PopupFocusReason)
        return;
    if (m_handlers.onFocusChange)
        m_handlers.onFocusChange(false);
    reportCaret();
}

QMenu* InspectorCaptionTextInput::buildContextMenu()
{
    reportCaret();
    const auto actions = m_handlers.captionActions ? m_handlers.captionActions() : std::vector<InspectorCaptionAction> {};
    return CaptionNativeMenu::build(*this, actions, m_handlers.captionExists);
}

void InspectorCaptionTextInput::contextMenuEvent(QContextMenuEvent* event)
{
    std::unique_ptr<QMenu> menu(buildContextMenu());
    menu->exec(event->globalPos());
}

void InspectorCaptionTextInput::insertFromMimeData(const QMimeData* source)
{
    if (source && source->hasText())
        insertPlainText(source->text());
}

}
