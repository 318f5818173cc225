#include "app/ui/editor/captions/CaptionTextInputCoordinator.h"

#include "app/render/annotations/TranscriptTypography.h"
#include "app/ui/kit/DesignSystem/DSColors.h"
#include "app/ui/kit/Utilities/LocalizedText.h"

#include <QTimer>

#include <algorithm>

namespace kestrovane {

namespace {

constexpr double fontSize = 13;

QColor darkResolved(DS::Colors::System colour)
{
    return DS::Colors::toQColor(DS::Colors::resolveForDarkAppearance(colour));
}

}

CaptionTextInputCoordinator::CaptionTextInputCoordinator(InspectorCaptionTextInput input, CaptionInputTextView* view)
    : m_parent(std::move(input))
    , m_view(view)
    , m_lastPublishedText(m_parent.text)
{
}

std::shared_ptr<CaptionTextInputCoordinator> CaptionTextInputCoordinator::make(InspectorCaptionTextInput input,
    CaptionInputTextView::Beeper beep, QWidget* parent)
{
    auto* view = new CaptionInputTextView(std::move(beep), parent);
    std::shared_ptr<CaptionTextInputCoordinator> coordinator(new CaptionTextInputCoordinator(std::move(input), view));
    coordinator->attach();
    return coordinator;
}

void CaptionTextInputCoordinator::attach()
{
    std::weak_ptr<CaptionTextInputCoordinator> weak = weak_from_this();
    CaptionInputTextView* view = m_view;
    QPointer<CaptionInputTextView> weakView = view;
    view->onBegin = [weak] {
        const auto self = weak.lock();
        return self && (!self->m_parent.onSelect || self->m_parent.onSelect());
    };
    view->onFocusChange = [weak, weakView](bool focused) {
        const auto self = weak.lock();
        if (!self)
            return;
        if (focused && weakView)
            self->registerComposition(*weakView);
        else if (self->m_parent.onCompositionHandler)
            self->m_parent.onCompositionHandler({}, false);
        if (self->m_parent.isFocused != focused) {
            self->m_parent.isFocused = focused;
            if (self->m_parent.setFocused)
                self->m_parent.setFocused(focused);
        }
    };
    view->onCommit = [weak] {
        const auto self = weak.lock();
        return !self || !self->m_parent.onCommit || self->m_parent.onCommit();
    };
    view->onNavigate = [weak](int step) {
        const auto self = weak.lock();
        return self && self->m_parent.onNavigate && self->m_parent.onNavigate(step);
    };
    view->onCancel = [weak] {
        const auto self = weak.lock();
        if (!self || !self->m_parent.onCancel)
            return false;
        self->m_parent.onCancel();
        return true;
    };
    view->onTextChange = [weak, weakView] {
        if (const auto self = weak.lock(); self && weakView)
            self->publish(*weakView);
    };
    view->onCaretChange = [weak, weakView] {
        if (const auto self = weak.lock(); self && weakView)
            self->publishCaret(*weakView);
    };
    view->captionActions = [weak] {
        const auto self = weak.lock();
        return self && self->m_parent.captionActions ? self->m_parent.captionActions() : std::vector<InspectorCaptionAction> {};
    };
    view->captionExists = [weak] {
        const auto self = weak.lock();
        return self && (!self->m_parent.captionExists || self->m_parent.captionExists());
    };
    m_connections[0] = QObject::connect(view, &QTextEdit::textChanged, view, [weak, weakView] {
        if (const auto self = weak.lock(); self && weakView)
            self->publish(*weakView);
    });
    m_connections[1] = QObject::connect(view, &QTextEdit::cursorPositionChanged, view, [weak, weakView] {
        if (const auto self = weak.lock(); self && weakView && weakView->hasFocus())
            self->publishCaret(*weakView);
    });
    configure();
    view->setPlainText(QString::fromStdString(m_parent.text));
}

void CaptionTextInputCoordinator::configure()
{
    CaptionInputTextView* view = m_view;
    if (!view)
        return;
    const bool enabled = view->isEnabled();
    const bool readOnly = !enabled;
    if (view->isReadOnly() != readOnly)
        view->setReadOnly(readOnly);
    const auto flags = enabled ? Qt::TextEditorInteraction : Qt::NoTextInteraction;
    if (view->textInteractionFlags() != flags)
        view->setTextInteractionFlags(flags);
    const QFont font = TranscriptTypography::font(fontSize, QFont::Normal, m_parent.language.value_or(""));
    if (view->font() != font)
        view->setFont(font);
    const QColor text = darkResolved(enabled ? DS::Colors::System::label : DS::Colors::System::secondaryLabel);
    const QColor placeholder = darkResolved(DS::Colors::System::secondaryLabel);
    QPalette palette = view->palette();
    if (palette.color(QPalette::Text) != text || palette.color(QPalette::Disabled, QPalette::Text) != text
        || palette.color(QPalette::PlaceholderText) != placeholder) {
        for (const auto group : { QPalette::Active, QPalette::Inactive, QPalette::Disabled }) {
            palette.setColor(group, QPalette::Text, text);
            palette.setColor(group, QPalette::PlaceholderText, placeholder);
        }
        view->setPalette(palette);
    }
    const QString name = localizedText("Caption text");
    if (view->accessibleName() != name)
        view->setAccessibleName(name);
    if (view->objectName() != m_parent.identifier)
        view->setObjectName(m_parent.identifier);
    const QString tip = localizedText("Return: done · Tab: next caption");
    if (view->toolTip() != tip)
        view->setToolTip(tip);
    view->clickRetainOutsets = m_parent.clickRetainOutsets;
}

void CaptionTextInputCoordinator::update(InspectorCaptionTextInput input)
{
    m_parent = std::move(input);
    configure();
    CaptionInputTextView* view = m_view;
    if (!view)
        return;
    if (view->hasFocus() && (!view->isEnabled() || (!m_parent.isFocused && !m_parent.isFocusHandoffPending)))
        view->clearFocus();
    pushHostText();
    serveFocusRequest();
}

void CaptionTextInputCoordinator::pushHostText()
{
    CaptionInputTextView* view = m_view;
    if (view->nativeMutationDepth() >= 1 || m_isPublishingNativeChange || view->hasMarkedText())
        return;
    const QString hosted = QString::fromStdString(m_parent.text);
    if (view->toPlainText() == hosted)
        return;
    const auto before = view->textCursor();
    const int location = before.selectionStart();
    const int length = before.selectionEnd() - before.selectionStart();
    m_lastPublishedText = m_parent.text;
    view->setPlainText(hosted);
    const int end = int(view->toPlainText().size());
    const int start = std::min(location, end);
    auto cursor = view->textCursor();
    cursor.setPosition(start);
    cursor.setPosition(start + std::min(length, end - start), QTextCursor::KeepAnchor);
    view->setTextCursor(cursor);
}

void CaptionTextInputCoordinator::serveFocusRequest()
{
    CaptionInputTextView* view = m_view;
    if (!m_parent.isFocused || !view->isEnabled() || view->hasFocus())
        return;
    std::weak_ptr<CaptionTextInputCoordinator> weak = weak_from_this();
    QTimer::singleShot(0, view, [weak] {
        const auto self = weak.lock();
        if (!self || !self->m_view)
            return;
        CaptionInputTextView& target = *self->m_view;
        if (!self->m_parent.isFocused || !target.isEnabled() || !target.isInWindow() || target.hasFocus())
            return;
        target.setFocus(Qt::OtherFocusReason);
        if (target.hasFocus())
            target.moveCursor(QTextCursor::End);
    });
}

void CaptionTextInputCoordinator::publish(CaptionInputTextView& view)
{
    if (view.nativeMutationDepth() > 0 || m_isPublishingNativeChange)
        return;
    const std::string text = view.toPlainText().toStdString();
    m_isPublishingNativeChange = true;
    if (!view.hasMarkedText() && text != m_lastPublishedText) {
        m_lastPublishedText = text;
        if (m_parent.text != text) {
            m_parent.text = text;
            if (m_parent.setText)
                m_parent.setText(text);
        }
    }
    if (view.hasFocus())
        registerComposition(view);
    view.updateGeometry();
    publishCaret(view);
    m_isPublishingNativeChange = false;
}

void CaptionTextInputCoordinator::registerComposition(CaptionInputTextView& view)
{
    if (!m_parent.onCompositionHandler)
        return;
    std::weak_ptr<CaptionTextInputCoordinator> weak = weak_from_this();
    QPointer<CaptionInputTextView> weakView = &view;
    m_parent.onCompositionHandler([weak, weakView] {
        const auto self = weak.lock();
        if (!self || !weakView)
            return true;
        weakView->commitComposition();
        return !self->m_parent.onCommit || self->m_parent.onCommit();
    }, view.hasMarkedText());
}

void CaptionTextInputCoordinator::publishCaret(CaptionInputTextView& view)
{
    if (!m_parent.captionIdentity || !m_parent.onCaretChange)
        return;
    const auto cursor = view.textCursor();
    std::optional<CaptionCaretSnapshot> snapshot;
    if (view.isInWindow() && !cursor.hasSelection() && !view.hasMarkedText() && view.nativeMutationDepth() <= 0) {
        if (const auto offset = view.caretGraphemeOffset()) {
            snapshot = CaptionCaretSnapshot { m_parent.captionIdentity->first, m_parent.captionIdentity->second,
                view.toPlainText().toStdString(), CaptionTextOffset { std::int64_t(*offset) } };
        }
    }
    m_parent.onCaretChange(snapshot);
}

void CaptionTextInputCoordinator::dismantle()
{
    CaptionInputTextView* view = m_view;
    if (view) {
        view->removeClickAwayMonitor();
        view->commitComposition();
    }
    if (m_parent.onCommit)
        m_parent.onCommit();
    if (m_parent.onCompositionHandler)
        m_parent.onCompositionHandler({}, false);
    if (view) {
        for (const auto& connection : m_connections)
            QObject::disconnect(connection);
        view->onTextChange = {};
        view->onFocusChange = {};
        view->onBegin = {};
        view->onCommit = {};
    }
    if (m_parent.onCaretChange)
        m_parent.onCaretChange(std::nullopt);
    if (view) {
        view->onCaretChange = {};
        view->captionActions = {};
        view->onNavigate = {};
        view->onCancel = {};
        view->captionExists = {};
    }
}

std::optional<int> CaptionTextInputCoordinator::heightThatFits(std::optional<int> width) const
{
    if (!width || *width <= 0 || !m_view)
        return std::nullopt;
    return m_view->contentHeight(*width);
}

}
