#include "app/ui/editor/captions/InspectorCaptionSegmentEditor.h"

#include "app/ui/editor/captions/CaptionIdentifiers.h"
#include "app/ui/editor/captions/InspectorCaptionActionItems.h"
#include "app/ui/editor/captions/CaptionTextInputCoordinator.h"
#include "app/ui/editor/captions/InspectorCaptionTimeLabel.h"
#include "app/ui/kit/DesignSystem/Components/InspectorMoreMenu.h"
#include "app/ui/kit/DesignSystem/DSColors.h"
#include "app/ui/kit/DesignSystem/DSTypography.h"
#include "app/ui/kit/Utilities/LocalizedText.h"

#include <QBoxLayout>
#include <QEvent>
#include <QLabel>
#include <QMouseEvent>

#include <algorithm>

namespace kestrovane {

namespace {

QWidget* enclosingRow(QWidget* widget)
{
    for (QWidget* ancestor = widget ? widget->parentWidget() : nullptr; ancestor; ancestor = ancestor->parentWidget()) {
        if (ancestor->property(InspectorCaptionSegmentEditor::rowCoordinateSpaceName).toBool())
            return ancestor;
    }
    return nullptr;
}

}

InspectorCaptionSegmentEditor::InspectorCaptionSegmentEditor(Fields fields, Actions actions, QWidget* parent)
    : QWidget(parent)
    , m_fields(std::move(fields))
    , m_actions(std::move(actions))
    , m_timing(new QWidget)
    , m_timeLabel(new InspectorCaptionTimeLabel)
    , m_newCaption(new QLabel(localizedText("New Caption")))
    , m_menu(new InspectorMoreMenu(InspectorMoreMenu::Content([this](QMenu& menu) {
        if (m_actions.actions)
            InspectorCaptionActionItems::add(menu, m_actions.actions());
    })))
    , m_coordinator(CaptionTextInputCoordinator::make(inputValue()))
    , m_input(m_coordinator->view())
{
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(spacing);

    auto* header = new QHBoxLayout;
    header->setSpacing(headerSpacing);
    auto* timing = new QHBoxLayout(m_timing);
    timing->setContentsMargins(0, 0, 0, 0);
    m_newCaption->setTextFormat(Qt::PlainText);
    m_newCaption->setFont(DS::Typography::caption());
    QPalette palette = m_newCaption->palette();
    palette.setColor(QPalette::WindowText, DS::Colors::toQColor(DS::Colors::resolveForDarkAppearance(DS::Colors::System::secondaryLabel)));
    m_newCaption->setPalette(palette);
    timing->addWidget(m_timeLabel);
    timing->addWidget(m_newCaption);
    m_timing->setObjectName(captionIdentifier("inspectorCaptions_timing_", m_fields.captionID));
    m_timing->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    m_timing->installEventFilter(this);
    m_timeLabel->setAttribute(Qt::WA_TransparentForMouseEvents);
    m_newCaption->setAttribute(Qt::WA_TransparentForMouseEvents);
    header->addWidget(m_timing, 1);
    header->addSpacing(headerSpacing);
    m_menu->setObjectName(captionIdentifier("inspectorCaptions_row_", m_fields.captionID, "_menu"));
    m_menu->setAccessibleName(localizedText("Caption Options"));
    // A click opens it without taking the focus from the field: a focus change would end the typing
    // first, adding the caption being typed before its Cancel could be chosen. Tab still reaches it.
    m_menu->setFocusPolicy(Qt::TabFocus);
    header->addWidget(m_menu);
    column->addLayout(header);

    m_input->installEventFilter(this);
    column->addWidget(m_input);
    applyHeader();
    applyPlaceholder();
}

InspectorCaptionSegmentEditor::~InspectorCaptionSegmentEditor()
{
    // The field's last commit is the disappearance's.
    m_dismantling = true;
    m_coordinator->dismantle();
    disappear();
}

InspectorCaptionTextInput InspectorCaptionSegmentEditor::inputValue()
{
    return {
        .text = m_text,
        .setText = [this](const std::string& text) {
            m_text = text;
            if (m_actions.onTextChange)
                m_actions.onTextChange(text);
        },
        .isFocused = m_textFocused,
        .setFocused = [this](bool focused) { reportTextFocus(focused); },
        .isFocusHandoffPending = m_fields.isFocusHandoffPending,
        .language = m_fields.language,
        .identifier = captionIdentifier("inspectorCaptions_editText_", m_fields.captionID),
        .clickRetainOutsets = m_rowOutsets,
        .onSelect = [this] { return !m_actions.onSelect || m_actions.onSelect(); },
        .onCommit = [this] {
            if (!m_dismantling)
                return !m_actions.onCommitText || m_actions.onCommitText(true);
            disappear();
            return true;
        },
        .onNavigate = [this](int step) { return m_actions.onNavigate && m_actions.onNavigate(step); },
        .onCompositionHandler = [this](std::function<bool()> finish, bool composing) {
            if (m_actions.onCompositionHandler)
                m_actions.onCompositionHandler(std::move(finish), composing);
        },
        .captionIdentity = m_fields.recognitionID ? std::optional(std::pair(m_fields.captionID, *m_fields.recognitionID)) : std::nullopt,
        .onCaretChange = [this](const std::optional<CaptionCaretSnapshot>& caret) {
            if (m_actions.onCaretChange)
                m_actions.onCaretChange(caret);
        },
        .captionActions = [this] { return m_actions.actions ? m_actions.actions() : std::vector<InspectorCaptionAction> {}; },
        .onCancel = m_actions.onCancel ? std::function<void()>([this] { m_actions.onCancel(); }) : std::function<void()>(),
        .captionExists = m_actions.captionExists,
    };
}

void InspectorCaptionSegmentEditor::pushInput()
{
    if (m_coordinator && !m_dismantling)
        m_coordinator->update(inputValue());
}

std::string InspectorCaptionSegmentEditor::text() const
{
    return m_text;
}

void InspectorCaptionSegmentEditor::setText(const std::string& text)
{
    m_text = text;
    pushInput();
    applyPlaceholder();
}

void InspectorCaptionSegmentEditor::applyHeader()
{
    m_newCaption->setVisible(m_fields.isInsertionDraft);
    m_timeLabel->setVisible(!m_fields.isInsertionDraft);
    m_timeLabel->setValue({ m_fields.cue, m_fields.mappingFailed, m_fields.isPlaying });
}

void InspectorCaptionSegmentEditor::applyPlaceholder()
{
    // Shown by the field only while it is empty.
    m_input->setPlaceholderText(m_fields.isInsertionDraft ? localizedText("Type a caption") : QString());
}

void InspectorCaptionSegmentEditor::setFields(const Fields& fields)
{
    const Fields old = std::exchange(m_fields, fields);
    applyHeader();
    applyPlaceholder();
    pushInput();
    if (old.isSelected && !m_fields.isSelected)
        setTextFocused(false);
    if (old.focusRequestID != m_fields.focusRequestID)
        applyFocusRequest();
}

void InspectorCaptionSegmentEditor::applyFocusRequest()
{
    if (m_fields.requestsTextFocus && isEnabled())
        setTextFocused(true);
}

void InspectorCaptionSegmentEditor::setTextFocused(bool focused)
{
    // The field takes the focus on the next turn (typing goes on after the text), or gives it up now.
    if (focused && !m_isShown)
        return;
    const bool changed = m_textFocused != focused;
    m_textFocused = focused;
    pushInput();
    if (changed && m_actions.onTextFocusChange)
        m_actions.onTextFocusChange(focused);
}

void InspectorCaptionSegmentEditor::reportTextFocus(bool focused)
{
    if (m_textFocused == focused)
        return;
    m_textFocused = focused;
    if (m_actions.onTextFocusChange)
        m_actions.onTextFocusChange(focused);
}

void InspectorCaptionSegmentEditor::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    if (m_isShown)
        return;
    m_isShown = true;
    m_hasAppeared = true;
    if (QWidget* row = enclosingRow(this))
        row->installEventFilter(this);
    updateRowOutsets();
    applyFocusRequest();
}

void InspectorCaptionSegmentEditor::hideEvent(QHideEvent* event)
{
    QWidget::hideEvent(event);
    // A hide of the whole window (minimizing) is no disappearance of the row.
    if (!event->spontaneous())
        disappear();
}

void InspectorCaptionSegmentEditor::disappear()
{
    if (!m_isShown)
        return;
    m_isShown = false;
    if (m_actions.onCommitText)
        m_actions.onCommitText(false);
}

void InspectorCaptionSegmentEditor::changeEvent(QEvent* event)
{
    QWidget::changeEvent(event);
    if (event->type() == QEvent::EnabledChange && !isEnabled())
        setTextFocused(false);
}

bool InspectorCaptionSegmentEditor::eventFilter(QObject* watched, QEvent* event)
{
    // The label group takes the press so that its release, the click, comes back to it; disabled, it
    // takes no clicks.
    if (watched == m_timing && event->type() == QEvent::MouseButtonPress && !isEnabled())
        return true;
    if (watched == m_timing && event->type() == QEvent::MouseButtonRelease && !isEnabled())
        return true;
    if (watched == m_timing && event->type() == QEvent::MouseButtonPress && static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton)
        return true;
    if (watched == m_timing && event->type() == QEvent::MouseButtonRelease && static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton
        && m_timing->rect().contains(static_cast<QMouseEvent*>(event)->position().toPoint())) {
        if (m_actions.onRequestTextFocus)
            m_actions.onRequestTextFocus();
        return true;
    }
    if (event->type() == QEvent::Move || event->type() == QEvent::Resize)
        updateRowOutsets();
    return QWidget::eventFilter(watched, event);
}

void InspectorCaptionSegmentEditor::updateRowOutsets()
{
    QWidget* row = enclosingRow(this);
    if (!row) {
        m_rowOutsets = {};
    } else {
        const QRect own(QPoint(0, 0), m_input->size());
        const QRect rowRect(m_input->mapFrom(row, QPoint(0, 0)), row->size());
        m_rowOutsets = QMargins(std::max(0, own.left() - rowRect.left()), std::max(0, own.top() - rowRect.top()),
            std::max(0, rowRect.right() - own.right()), std::max(0, rowRect.bottom() - own.bottom()));
    }
    pushInput();
}

}
