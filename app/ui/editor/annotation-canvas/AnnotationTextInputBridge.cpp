#include "app/ui/editor/annotation-canvas/AnnotationTextInputBridge.h"

#include "app/render/annotations/AnnotationTextLayout.h"

#include <QApplication>
#include <QGuiApplication>
#include <QInputMethod>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QTextBoundaryFinder>

#include <algorithm>
#include <climits>
#include <cmath>

namespace kestrovane {

namespace {

QString qString(const std::u16string& text) { return QString::fromUtf16(text.data(), static_cast<qsizetype>(text.size())); }

std::u16string u16(const QString& text) { return { reinterpret_cast<const char16_t*>(text.utf16()), static_cast<std::size_t>(text.size()) }; }

// A range from elsewhere within a text of n units: a location past the end becomes the end.
AnnotationTextRange clamped(AnnotationTextRange range, std::size_t n)
{
    const std::size_t location = std::min(range.location, n);
    const std::size_t end = std::min(n, std::max(location, range.location + std::min(range.length, n)));
    return { location, end - location };
}

// The nearest caret place at or before an offset that splits neither a surrogate pair nor a grapheme.
int graphemeBoundaryAtOrBefore(const QString& text, int offset)
{
    offset = std::clamp(offset, 0, static_cast<int>(text.size()));
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
    finder.setPosition(offset);
    if (finder.isAtBoundary())
        return offset;
    const qsizetype previous = finder.toPreviousBoundary();
    return previous < 0 ? 0 : static_cast<int>(previous);
}

}

AnnotationTextInputBridge::Coordinator::Coordinator(AnnotationTextInputBridge parent, AnnotationTextInputHostView& host, MainExecutor& executor,
    QWidget* mouseSource)
    : m_parent(std::move(parent))
    , m_hostView(&host)
    , m_executor(executor)
    , m_mouseSource(mouseSource)
{
    if (m_mouseSource)
        m_mouseSource->installEventFilter(this);
}

AnnotationTextInputBridge::Coordinator::~Coordinator() { dismantle(); }

void AnnotationTextInputBridge::Coordinator::update(AnnotationTextInputBridge parent)
{
    m_parent = std::move(parent);
    if (m_dismantled || !m_hostView)
        return;
    if (m_parent.callbacks.onCommitHandlerChange) {
        QPointer<Coordinator> self(this);
        m_parent.callbacks.onCommitHandlerChange([self] {
            if (self)
                self->commitInput();
        });
    }
    AnnotationIMETextView& view = m_hostView->textView();
    QFont font = QApplication::font();
    font.setPixelSize(std::max(1, static_cast<int>(std::lround(std::clamp(m_parent.fontSize, 1.0, 4096.0)))));
    font.setWeight(QFont::DemiBold);
    view.setFont(font);
    view.setGeometry(textFieldFrame(QRectF(m_hostView->rect())).toAlignedRect());
    const QString text = qString(m_parent.text);
    if (m_lastSessionID == m_parent.callbacks.sessionID) {
        // While the user types the field is the source of truth: the canvas may not have caught up.
        if (QApplication::focusWidget() == &view)
            return;
        if (view.fullText() != text)
            forceSyncText(view, text, m_parent.selectionRange);
        return;
    }
    m_lastSessionID = m_parent.callbacks.sessionID;
    forceSyncText(view, text, m_parent.selectionRange);
    requestFocus();
}

QRectF AnnotationTextInputBridge::Coordinator::textFieldFrame(const QRectF& bounds) const
{
    const double fontSize = std::isfinite(m_parent.fontSize) ? m_parent.fontSize : 0;
    const double originX = std::isfinite(m_parent.origin.x) ? m_parent.origin.x : 0;
    const double originY = std::isfinite(m_parent.origin.y) ? m_parent.origin.y : 0;
    const double height = std::max(fontSize * 1.45, 24.0);
    const double x = std::min(std::max(bounds.width() - 1, 0.0), std::max(originX, 0.0));
    const double y = std::min(std::max(bounds.height() - height, 0.0), std::max(originY, 0.0));
    const double width = std::max(std::min(bounds.width() - x + 180, 740.0), 260.0);
    return { x, y, width, height };
}

void AnnotationTextInputBridge::Coordinator::forceSyncText(AnnotationIMETextView& view, const QString& text, AnnotationTextRange range)
{
    m_isApplyingParentText = true;
    view.discardMarkedText();
    view.setText(text);
    const AnnotationTextRange applied = clamped(range, static_cast<std::size_t>(view.text().size()));
    if (applied.length == 0)
        view.setCursorPosition(static_cast<int>(applied.location));
    else
        view.setSelection(static_cast<int>(applied.location), static_cast<int>(applied.length));
    m_isApplyingParentText = false;
}

void AnnotationTextInputBridge::Coordinator::requestFocus()
{
    QPointer<Coordinator> self(this);
    m_focusAttempt = m_executor.postAfter(0, [self] {
        if (!self)
            return;
        self->makeFirstResponder();
        self->m_focusAttempt = self->m_executor.postAfter(0, [self] {
            if (self)
                self->makeFirstResponder();
        });
    });
}

bool AnnotationTextInputBridge::Coordinator::isInWindow() const { return m_hostView && !m_dismantled && m_hostView->isVisible(); }

void AnnotationTextInputBridge::Coordinator::focusTextView()
{
    AnnotationIMETextView& view = m_hostView->textView();
    if (QApplication::focusWidget() != &view)
        view.setFocus(Qt::OtherFocusReason);
}

void AnnotationTextInputBridge::Coordinator::makeFirstResponder()
{
    if (!isInWindow())
        return;
    focusTextView();
    AnnotationIMETextView& view = m_hostView->textView();
    compositionDidChange(view, view.fullText());
}

void AnnotationTextInputBridge::Coordinator::compositionDidChange(AnnotationIMETextView& view, const QString& text)
{
    if (!m_hostView || m_dismantled || &view != &m_hostView->textView() || m_isApplyingParentText)
        return;
    if (m_parent.callbacks.onTextChange)
        m_parent.callbacks.onTextChange(u16(text));
    reportSelection(view);
}

void AnnotationTextInputBridge::Coordinator::reportSelection(AnnotationIMETextView& view)
{
    if (m_isApplyingParentText || !m_parent.callbacks.onSelectionChange)
        return;
    const AnnotationTextRange range = view.fullSelection();
    m_parent.callbacks.onSelectionChange(range.location, range.length);
}

void AnnotationTextInputBridge::Coordinator::commitInput()
{
    if (!m_hostView || m_dismantled)
        return;
    AnnotationIMETextView& view = m_hostView->textView();
    if (view.hasMarkedText())
        view.unmarkText();
    // The callbacks below may end the session; keep what they need.
    const AnnotationTextBridgeCallbacks callbacks = m_parent.callbacks;
    if (callbacks.onTextChange)
        callbacks.onTextChange(u16(view.fullText()));
    if (callbacks.onSubmit)
        callbacks.onSubmit();
}

void AnnotationTextInputBridge::Coordinator::setSelection(AnnotationTextRange range, bool focus)
{
    if (!m_hostView || m_dismantled)
        return;
    AnnotationIMETextView& view = m_hostView->textView();
    if (focus && isInWindow())
        focusTextView();
    const AnnotationTextRange applied = clamped(range, static_cast<std::size_t>(view.text().size()));
    m_isApplyingParentText = true;
    if (applied.length == 0)
        view.setCursorPosition(static_cast<int>(applied.location));
    else
        view.setSelection(static_cast<int>(applied.location), static_cast<int>(applied.length));
    m_isApplyingParentText = false;
    if (m_parent.callbacks.onSelectionChange)
        m_parent.callbacks.onSelectionChange(applied.location, applied.length);
}

std::optional<int> AnnotationTextInputBridge::Coordinator::offsetAt(double x) const
{
    const QString text = m_hostView->textView().text();
    if (text.isEmpty())
        return 0;
    const auto layout = AnnotationTextLayout::cached(text.toStdString(), m_parent.fontSize, Qt::white, true);
    return graphemeBoundaryAtOrBefore(text, layout->utf16Offset(x - m_parent.origin.x));
}

bool AnnotationTextInputBridge::Coordinator::eventFilter(QObject* watched, QEvent* event) { return handleMouseEvent(watched, event); }

bool AnnotationTextInputBridge::Coordinator::handleMouseEvent(QObject* source, QEvent* event)
{
    const QEvent::Type type = event->type();
    if (type != QEvent::MouseButtonPress && type != QEvent::MouseButtonDblClick && type != QEvent::MouseMove && type != QEvent::MouseButtonRelease)
        return false;
    auto* widget = qobject_cast<QWidget*>(source);
    if (!widget || !isInWindow() || widget->window() != m_hostView->window())
        return false;
    auto* mouse = static_cast<QMouseEvent*>(event);
    const QPointF p = m_hostView->mapFromGlobal(widget->mapToGlobal(mouse->position()));
    if (!std::isfinite(p.x()) || !std::isfinite(p.y()))
        return false;
    if (type == QEvent::MouseButtonPress || type == QEvent::MouseButtonDblClick) {
        if (mouse->button() != Qt::LeftButton)
            return false;
        const QString text = m_hostView->textView().text();
        QRectF hitArea;
        if (!text.isEmpty())
            hitArea = AnnotationTextLayout::cached(text.toStdString(), m_parent.fontSize, Qt::white, true)
                          ->editingHitRect(QPointF(m_parent.origin.x, m_parent.origin.y), m_parent.showBackground);
        else
            hitArea = textFieldFrame(QRectF(m_hostView->rect())).adjusted(-8, -8, 8, 8);
        if (!hitArea.contains(p)) {
            m_dragSelectionAnchor.reset();
            return false;
        }
        const int offset = *offsetAt(p.x());
        setSelection({ static_cast<std::size_t>(offset), 0 }, true);
        m_dragSelectionAnchor = offset;
        return true;
    }
    if (type == QEvent::MouseMove) {
        if (!m_dragSelectionAnchor || !(mouse->buttons() & Qt::LeftButton))
            return false;
        const int offset = *offsetAt(p.x());
        const int anchor = *m_dragSelectionAnchor;
        setSelection({ static_cast<std::size_t>(std::min(offset, anchor)), static_cast<std::size_t>(std::abs(offset - anchor)) }, true);
        return true;
    }
    if (mouse->button() != Qt::LeftButton || !m_dragSelectionAnchor)
        return false;
    m_dragSelectionAnchor.reset();
    return true;
}

void AnnotationTextInputBridge::Coordinator::dismantle()
{
    if (m_dismantled)
        return;
    m_dismantled = true;
    m_focusAttempt.cancel();
    if (m_parent.callbacks.onCommitHandlerChange)
        m_parent.callbacks.onCommitHandlerChange(nullptr);
    if (m_mouseSource)
        m_mouseSource->removeEventFilter(this);
    m_mouseSource = nullptr;
    m_dragSelectionAnchor.reset();
    if (m_hostView) {
        AnnotationIMETextView& view = m_hostView->textView();
        m_isApplyingParentText = true;
        view.discardMarkedText();
        view.clear();
        m_isApplyingParentText = false;
    }
}

AnnotationIMETextView::AnnotationIMETextView(QWidget* parent)
    : QLineEdit(parent)
{
    setAttribute(Qt::WA_InputMethodEnabled);
    setFrame(false);
    // Texts of any length are typed, not cut at the line edit's default limit.
    setMaxLength(INT_MAX);
    setContextMenuPolicy(Qt::NoContextMenu);
}

QString AnnotationIMETextView::fullText() const
{
    if (m_preedit.isEmpty())
        return text();
    QString whole = text();
    whole.insert(std::clamp(cursorPosition(), 0, static_cast<int>(whole.size())), m_preedit);
    return whole;
}

AnnotationTextRange AnnotationIMETextView::fullSelection() const
{
    if (!m_preedit.isEmpty())
        return { static_cast<std::size_t>(std::max(cursorPosition(), 0) + std::clamp(m_preeditCursor, 0, static_cast<int>(m_preedit.size()))), 0 };
    if (hasSelectedText())
        return { static_cast<std::size_t>(selectionStart()), static_cast<std::size_t>(selectionLength()) };
    return { static_cast<std::size_t>(std::max(cursorPosition(), 0)), 0 };
}

void AnnotationIMETextView::unmarkText()
{
    if (m_preedit.isEmpty())
        return;
    const QString kept = m_preedit;
    if (QInputMethod* method = QGuiApplication::inputMethod(); method && hasFocus())
        method->commit();
    // Without a platform input context nothing answers the commit: the field fixes the text itself.
    if (!m_preedit.isEmpty() && m_preedit == kept) {
        m_preedit.clear();
        m_preeditCursor = 0;
        QInputMethodEvent commit;
        commit.setCommitString(kept);
        QLineEdit::inputMethodEvent(&commit);
    }
    reportComposition();
}

void AnnotationIMETextView::discardMarkedText()
{
    if (m_preedit.isEmpty())
        return;
    if (QInputMethod* method = QGuiApplication::inputMethod(); method && hasFocus())
        method->reset();
    m_preedit.clear();
    m_preeditCursor = 0;
    QInputMethodEvent clear;
    QLineEdit::inputMethodEvent(&clear);
}

void AnnotationIMETextView::inputMethodEvent(QInputMethodEvent* event)
{
    QLineEdit::inputMethodEvent(event);
    m_preedit = event->preeditString();
    m_preeditCursor = static_cast<int>(m_preedit.size());
    for (const QInputMethodEvent::Attribute& attribute : event->attributes())
        if (attribute.type == QInputMethodEvent::Cursor)
            m_preeditCursor = std::clamp(attribute.start, 0, static_cast<int>(m_preedit.size()));
    reportComposition();
}

void AnnotationIMETextView::reportComposition()
{
    if (compositionDidChange)
        compositionDidChange(*this, fullText());
}

bool AnnotationIMETextView::isReturnOrEscape(const QKeyEvent& event) const
{
    const int key = event.key();
    return !hasMarkedText() && (key == Qt::Key_Return || key == Qt::Key_Enter || key == Qt::Key_Escape);
}

// Return and Escape are the field's before any shortcut of the window sees them.
bool AnnotationIMETextView::event(QEvent* event)
{
    if (event->type() == QEvent::ShortcutOverride && isReturnOrEscape(*static_cast<QKeyEvent*>(event))) {
        event->accept();
        return true;
    }
    return QLineEdit::event(event);
}

void AnnotationIMETextView::keyPressEvent(QKeyEvent* event)
{
    if (isReturnOrEscape(*event)) {
        const auto& command = event->key() == Qt::Key_Escape ? onCancel : onSubmit;
        if (command && command()) {
            event->accept();
            return;
        }
    }
    QLineEdit::keyPressEvent(event);
}

void AnnotationIMETextView::paintEvent(QPaintEvent*) { }

AnnotationTextInputHostView::AnnotationTextInputHostView(AnnotationTextInputBridge bridge, MainExecutor& executor, QWidget* mouseSource, QWidget* parent)
    : QWidget(parent)
    , m_textView(new AnnotationIMETextView(this))
{
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setAttribute(Qt::WA_NoSystemBackground);
    if (parent)
        setGeometry(parent->rect());
    configureTextField();
    const AnnotationTextInputBridge initial = bridge;
    m_coordinator = std::make_unique<AnnotationTextInputBridge::Coordinator>(std::move(bridge), *this, executor, mouseSource);
    AnnotationTextInputBridge::Coordinator& coordinator = *m_coordinator;
    m_textView->compositionDidChange = [&coordinator](AnnotationIMETextView& view, const QString& text) { coordinator.compositionDidChange(view, text); };
    QObject::connect(m_textView, &QLineEdit::textChanged, m_coordinator.get(), [this] { m_coordinator->compositionDidChange(*m_textView, m_textView->fullText()); });
    const auto selectionChanged = [this] {
        if (!m_textView->hasMarkedText())
            m_coordinator->compositionDidChange(*m_textView, m_textView->fullText());
    };
    QObject::connect(m_textView, &QLineEdit::selectionChanged, m_coordinator.get(), selectionChanged);
    QObject::connect(m_textView, &QLineEdit::cursorPositionChanged, m_coordinator.get(), selectionChanged);
    m_textView->onSubmit = [&coordinator] {
        const AnnotationTextBridgeCallbacks callbacks = coordinator.parent().callbacks;
        if (callbacks.onSubmit)
            callbacks.onSubmit();
        return true;
    };
    m_textView->onCancel = [&coordinator] {
        const AnnotationTextBridgeCallbacks callbacks = coordinator.parent().callbacks;
        if (callbacks.onCancel)
            callbacks.onCancel();
        return true;
    };
    show();
    m_coordinator->update(initial);
}

AnnotationTextInputHostView::~AnnotationTextInputHostView()
{
    m_coordinator->dismantle();
    m_textView->compositionDidChange = nullptr;
    m_textView->onSubmit = nullptr;
    m_textView->onCancel = nullptr;
}

void AnnotationTextInputHostView::configureTextField()
{
    // Invisible but present: the canvas draws the text, the field keeps the focus and the input method.
    m_textView->setAttribute(Qt::WA_TranslucentBackground);
    QPalette palette = m_textView->palette();
    for (const auto role : { QPalette::Base, QPalette::Text, QPalette::Highlight, QPalette::HighlightedText, QPalette::Window })
        palette.setColor(role, Qt::transparent);
    m_textView->setPalette(palette);
    m_textView->setFocusPolicy(Qt::StrongFocus);
}

void AnnotationTextInputHostView::setBridge(AnnotationTextInputBridge bridge)
{
    if (parentWidget() && geometry() != parentWidget()->rect())
        setGeometry(parentWidget()->rect());
    m_coordinator->update(std::move(bridge));
}

}
