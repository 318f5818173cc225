#include "app/ui/editor/captions/CaptionInputTextView.h"

#include "app/model/captions/TranscriptText.h"
#include "app/ui/editor/captions/CaptionNativeMenu.h"
#include "platform/text/Utf16TextPositions.h"

#include <QAbstractTextDocumentLayout>
#include <QApplication>
#include <QFocusEvent>
#include <QGuiApplication>
#include <QInputMethod>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QMenu>
#include <QMimeData>
#include <QPointer>
#include <QTextBlock>
#include <QTextDocument>

#include <algorithm>
#include <cmath>
#include <memory>

namespace kestrovane {

namespace {

std::u16string_view units(const QString& text)
{
    return { reinterpret_cast<const char16_t*>(text.utf16()), static_cast<std::size_t>(text.size()) };
}

// Input methods can hand over lone surrogates; the text keeps only whole characters.
QString withoutLoneSurrogates(QString text)
{
    for (qsizetype index = 0; index < text.size(); ++index) {
        const QChar unit = text.at(index);
        if (unit.isHighSurrogate() && index + 1 < text.size() && text.at(index + 1).isLowSurrogate())
            ++index;
        else if (unit.isSurrogate())
            text[index] = QChar::ReplacementCharacter;
    }
    return text;
}

// Focus leaving for a menu or another application comes back unchanged: no resign.
bool isPassingFocus(Qt::FocusReason reason)
{
    return reason == Qt::PopupFocusReason || reason == Qt::ActiveWindowFocusReason;
}

}

class CaptionInputTextView::NativeEdit {
public:
    explicit NativeEdit(CaptionInputTextView& view)
        : m_view(&view)
    {
        ++view.m_nativeMutationDepth;
    }
    ~NativeEdit()
    {
        if (m_view && --m_view->m_nativeMutationDepth == 0 && m_view->onTextChange)
            m_view->onTextChange();
    }
    NativeEdit(const NativeEdit&) = delete;
    NativeEdit& operator=(const NativeEdit&) = delete;

private:
    QPointer<CaptionInputTextView> m_view;
};

CaptionInputTextView::CaptionInputTextView(Beeper beep, QWidget* parent)
    : QTextEdit(parent)
    , m_beep(std::move(beep))
{
    setAcceptRichText(false);
    setUndoRedoEnabled(false);
    setTabChangesFocus(false);
    setLineWrapMode(QTextEdit::WidgetWidth);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setFrameShape(QFrame::NoFrame);
    setViewportMargins(0, 0, 0, 0);
    setContentsMargins(0, 0, 0, 0);
    viewport()->setAutoFillBackground(false);
    setAutoFillBackground(false);
    setStyleSheet(QStringLiteral("QTextEdit { background: transparent; }"));
    document()->setDocumentMargin(0);
    QSizePolicy policy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
    connect(document(), &QTextDocument::contentsChanged, this, [this] { setFixedHeight(contentHeight(width())); });
    setFixedHeight(contentHeight(width()));
}

CaptionInputTextView::~CaptionInputTextView()
{
    removeClickAwayMonitor();
}

CaptionInputTextView::Beeper CaptionInputTextView::defaultBeeper()
{
    return [] { QApplication::beep(); };
}

bool CaptionInputTextView::admits(int start, int length, const QString& replacement)
{
    const auto size = utf8SizeAfterReplacing(units(toPlainText()), std::size_t(std::max(0, start)), std::size_t(std::max(0, length)), units(replacement));
    if (size <= TranscriptText::maximumTextBytes)
        return true;
    if (m_beep)
        m_beep();
    return false;
}

bool CaptionInputTextView::admitsAtSelection(const QString& replacement)
{
    const auto cursor = textCursor();
    return admits(cursor.selectionStart(), cursor.selectionEnd() - cursor.selectionStart(), replacement);
}

void CaptionInputTextView::commitComposition()
{
    if (!hasMarkedText()) {
        if (onTextChange)
            onTextChange();
        return;
    }
    NativeEdit edit(*this);
    QInputMethodEvent commit;
    commit.setCommitString(m_preedit);
    inputMethodEvent(&commit);
    // Some input methods ignore a commit request; a reset leaves none of their state behind.
    if (hasFocus())
        QGuiApplication::inputMethod()->reset();
}

void CaptionInputTextView::inputMethodEvent(QInputMethodEvent* event)
{
    NativeEdit edit(*this);
    const QString commit = withoutLoneSurrogates(event->commitString());
    int replacementStart = event->replacementStart();
    int replacementLength = event->replacementLength();
    if (!commit.isEmpty() || replacementLength > 0) {
        // As the text control applies it: the selection goes first, then the range around the caret,
        // here cut to the text (the control would drop a range reaching past it and insert anyway).
        const auto cursor = textCursor();
        QString remaining = toPlainText();
        remaining.remove(cursor.selectionStart(), cursor.selectionEnd() - cursor.selectionStart());
        const int caret = cursor.selectionStart();
        const int start = std::clamp(caret + replacementStart, 0, int(remaining.size()));
        const int end = std::clamp(caret + replacementStart + std::max(0, replacementLength), start, int(remaining.size()));
        replacementStart = start - caret;
        replacementLength = end - start;
        const auto size = utf8SizeAfterReplacing(units(remaining), std::size_t(start), std::size_t(end - start), units(commit));
        if (!commit.isEmpty() && size > TranscriptText::maximumTextBytes) {
            if (m_beep)
                m_beep();
            // No orphan composition stays behind: the widget's preedit and the input method's.
            QInputMethodEvent cleared;
            QTextEdit::inputMethodEvent(&cleared);
            m_preedit.clear();
            if (hasFocus())
                QGuiApplication::inputMethod()->reset();
            return;
        }
    }
    if (commit != event->commitString() || replacementStart != event->replacementStart() || replacementLength != event->replacementLength()) {
        QInputMethodEvent cleaned(event->preeditString(), event->attributes());
        cleaned.setCommitString(commit, replacementStart, replacementLength);
        QTextEdit::inputMethodEvent(&cleaned);
    } else {
        QTextEdit::inputMethodEvent(event);
    }
    m_preedit = event->preeditString();
}

void CaptionInputTextView::insertFromMimeData(const QMimeData* source)
{
    if (!source || !source->hasText())
        return;
    NativeEdit edit(*this);
    const QString text = withoutLoneSurrogates(source->text());
    if (admitsAtSelection(text))
        textCursor().insertText(text);
}

bool CaptionInputTextView::event(QEvent* event)
{
    // With undo off the text control still claims Ctrl+Z; the editor window's Undo and Redo act instead.
    if (event->type() == QEvent::ShortcutOverride) {
        auto* key = static_cast<QKeyEvent*>(event);
        if (key->matches(QKeySequence::Undo) || key->matches(QKeySequence::Redo)) {
            event->ignore();
            return true;
        }
    }
    return QTextEdit::event(event);
}

void CaptionInputTextView::keyPressEvent(QKeyEvent* event)
{
    NativeEdit edit(*this);
    switch (event->key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
    case Qt::Key_Escape:
    case Qt::Key_Tab:
    case Qt::Key_Backtab:
        // During a composition these keys are the input method's; one it let through changes nothing.
        if (hasMarkedText())
            return event->ignore();
        return handleCommand(event);
    default:
        break;
    }
    const QString typed = event->text();
    const bool inserts = !typed.isEmpty() && (typed.front().isPrint() || typed.front() == u'\t');
    if (inserts && !admitsAtSelection(typed))
        return;
    QTextEdit::keyPressEvent(event);
}

void CaptionInputTextView::handleCommand(QKeyEvent* event)
{
    const auto modifiers = event->modifiers();
    switch (event->key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
        if (modifiers & Qt::ControlModifier)
            return endEditing();
        if (modifiers & (Qt::ShiftModifier | Qt::AltModifier)) {
            if (admitsAtSelection(QStringLiteral("\n")))
                textCursor().insertText(QStringLiteral("\n"));
            return;
        }
        return finishEditing();
    case Qt::Key_Escape:
        if (onCancel && onCancel())
            return endEditing();
        return finishEditing();
    default: {
        const bool forward = event->key() == Qt::Key_Tab && !(modifiers & Qt::ShiftModifier);
        if (!onNavigate || !onNavigate(forward ? 1 : -1))
            QWidget::focusNextPrevChild(forward);
    }
    }
}

void CaptionInputTextView::finishEditing()
{
    commitComposition();
    if (onCommit)
        onCommit();
    endEditing();
}

void CaptionInputTextView::endEditing()
{
    // Losing focus commits once more.
    clearFocus();
}

void CaptionInputTextView::focusInEvent(QFocusEvent* event)
{
    if (!isPassingFocus(event->reason()) && onBegin && !onBegin()) {
        m_refusingFocus = true;
        clearFocus();
        m_refusingFocus = false;
        return;
    }
    QTextEdit::focusInEvent(event);
    if (isPassingFocus(event->reason()))
        return;
    installClickAwayMonitor();
    if (onFocusChange)
        onFocusChange(true);
}

void CaptionInputTextView::focusOutEvent(QFocusEvent* event)
{
    if (m_refusingFocus || isPassingFocus(event->reason()))
        return QTextEdit::focusOutEvent(event);
    commitComposition();
    if (onCommit)
        onCommit();
    QTextEdit::focusOutEvent(event);
    removeClickAwayMonitor();
    if (onFocusChange)
        onFocusChange(false);
}

void CaptionInputTextView::mousePressEvent(QMouseEvent* event)
{
    // Focus was refused: the press belongs to what lies below.
    if (!hasFocus() && focusPolicy() != Qt::NoFocus && isEnabled() && !isReadOnly())
        return event->ignore();
    QTextEdit::mousePressEvent(event);
}

void CaptionInputTextView::hideEvent(QHideEvent* event)
{
    QTextEdit::hideEvent(event);
    removeClickAwayMonitor();
    // Out of the window: no caret any more.
    if (onCaretChange)
        onCaretChange();
}

std::optional<std::size_t> CaptionInputTextView::caretGraphemeOffset() const
{
    return graphemeOffset(units(toPlainText()), std::size_t(std::max(0, textCursor().position())));
}

void CaptionInputTextView::installClickAwayMonitor()
{
    if (m_clickAwayMonitorInstalled)
        return;
    qApp->installEventFilter(this);
    m_clickAwayMonitorInstalled = true;
}

void CaptionInputTextView::removeClickAwayMonitor()
{
    if (!m_clickAwayMonitorInstalled)
        return;
    qApp->removeEventFilter(this);
    m_clickAwayMonitorInstalled = false;
}

bool CaptionInputTextView::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() != QEvent::MouseButtonPress || !watched->isWidgetType())
        return QTextEdit::eventFilter(watched, event);
    const auto* press = static_cast<QMouseEvent*>(event);
    const auto* target = static_cast<QWidget*>(watched);
    if (press->button() == Qt::LeftButton && isInWindow() && hasFocus() && target->window() == window()) {
        const QRect retained = rect().marginsAdded(clickRetainOutsets);
        if (!retained.contains(mapFromGlobal(press->globalPosition().toPoint())))
            endEditing();
    }
    // The click still reaches what it was aimed at.
    return false;
}

QMenu* CaptionInputTextView::buildContextMenu()
{
    // Commands such as a split at the cursor read the caret as it is now.
    if (onCaretChange)
        onCaretChange();
    const auto actions = captionActions ? captionActions() : std::vector<InspectorCaptionAction> {};
    return CaptionNativeMenu::build(*this, actions, captionExists);
}

void CaptionInputTextView::contextMenuEvent(QContextMenuEvent* event)
{
    const std::unique_ptr<QMenu> menu(buildContextMenu());
    menu->exec(event->globalPos());
}

int CaptionInputTextView::contentHeight(int width) const
{
    const int lineHeight = fontMetrics().lineSpacing();
    const QTextDocument* live = document();
    if (!live)
        return 0;
    width = std::max(width, 1);
    double height = 0;
    if (width == viewport()->width()) {
        height = live->documentLayout()->documentSize().height();
    } else {
        const std::unique_ptr<QTextDocument> measured(live->clone());
        measured->setDefaultFont(font());
        measured->setDocumentMargin(0);
        measured->setTextWidth(width);
        height = measured->size().height();
    }
    return std::max(int(std::ceil(height)), lineHeight);
}

QSize CaptionInputTextView::sizeHint() const
{
    return { QTextEdit::sizeHint().width(), contentHeight(width()) };
}

QSize CaptionInputTextView::minimumSizeHint() const
{
    return { 0, contentHeight(width()) };
}

void CaptionInputTextView::resizeEvent(QResizeEvent* event)
{
    QTextEdit::resizeEvent(event);
    // The line count follows the width.
    setFixedHeight(contentHeight(width()));
}

}
