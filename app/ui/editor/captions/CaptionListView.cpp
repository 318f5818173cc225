#include "app/ui/editor/captions/CaptionListView.h"

#include "app/model/captions/TranscriptDocument.h"
#include "app/ui/editor/captions/CaptionRowActions.h"
#include "app/ui/editor/captions/InspectorCaptionRow.h"
#include "app/ui/kit/DesignSystem/Components/DSAccessible.h"
#include "app/ui/kit/DesignSystem/Components/DSAccessibleElement.h"

#include <QBoxLayout>

#include <algorithm>

namespace kestrovane {

namespace {

// The header's groups read as one group that keeps them reachable inside it.
class CaptionListHeader final : public QWidget, public DSAccessible {
public:
    explicit CaptionListHeader(std::vector<QWidget*> groups)
    {
        DSAccessible::installFactory();
        setObjectName("inspectorCaptions_header");
        auto* layout = new QVBoxLayout(this);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->setSpacing(CaptionListView::headerSpacing);
        for (QWidget* group : groups)
            layout->addWidget(group);
    }

    QAccessibleInterface* createAccessibleInterface() override
    {
        return new DSAccessibleElement(*this, { [this] { return accessibleName(); }, {}, {} }, {}, true, QAccessible::Grouping);
    }
};

// The fields a row shows for its state.
InspectorCaptionRow::Fields rowFields(const CaptionRowItem& item, const CaptionRowState& state)
{
    InspectorCaptionRow::Fields fields;
    fields.isBusy = state.isBusy;
    fields.editor = {
        .captionID = item.id,
        .language = state.language,
        .cue = state.cue,
        .isSelected = state.isSelected,
        .isPlaying = state.isPlaying,
        .mappingFailed = state.mappingFailed,
        .focusRequestID = state.focusRequestID,
        .requestsTextFocus = state.requestsTextFocus,
        .isFocusHandoffPending = state.isFocusHandoffPending,
        .recognitionID = state.recognitionID,
        .isInsertionDraft = state.isInsertionDraft,
    };
    return fields;
}

}

CaptionListView::CaptionListView(std::vector<QWidget*> headerGroups, QWidget* textHeader, QWidget* status, const CaptionRowActions& actions, QWidget* parent)
    : QWidget(parent)
    , m_actions(actions)
    , m_header(new CaptionListHeader(std::move(headerGroups)))
    , m_textGroup(new QWidget)
    , m_rowsLayout(new QVBoxLayout)
{
    setObjectName("inspectorCaptions_list");
    // No spacing of the list's own: each row brings its padding; nothing paints behind them.
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(m_header);
    m_textGroup->setObjectName("inspectorCaptions_textGroup");
    auto* text = new QVBoxLayout(m_textGroup);
    text->setContentsMargins(0, textGroupTop, 0, textGroupBottom);
    // A hidden notice stack takes no space.
    text->setSpacing(textGroupSpacing);
    text->addWidget(textHeader);
    text->addWidget(status);
    layout->addWidget(m_textGroup);
    m_rowsLayout->setContentsMargins(rowInset, 0, rowInset, 0);
    m_rowsLayout->setSpacing(rowBottom);
    layout->addLayout(m_rowsLayout);
    // The last row's padding below it.
    layout->addSpacing(rowBottom);
}

CaptionListView::~CaptionListView()
{
    clearRows();
}

InspectorCaptionRow* CaptionListView::row(const Uuid& id) const
{
    const auto found = m_rows.find(id);
    return found == m_rows.end() ? nullptr : found->second;
}

void CaptionListView::clearRows()
{
    // Each row commits its text as it goes: while the list and the actions are still whole.
    for (auto& [id, row] : m_rows)
        delete row;
    m_rows.clear();
    m_items.clear();
    m_recognitionID.reset();
}

void CaptionListView::update(const TranscriptDocument* document, const CaptionRowContext& context)
{
    if (!document) {
        clearRows();
        return;
    }
    reconcile(*document, context.draft);
    // The caption rows come in the document's order: each one's caption is the next.
    auto caption = document->captions().begin();
    for (const auto& item : m_items) {
        InspectorCaptionRow* target = row(item.id);
        const auto fields = rowFields(item, captionRowState(item, context));
        if (fields != target->fields())
            target->setFields(fields);
        const auto shown = shownText(item, item.isInsertionDraft ? nullptr : &*caption++, *document, context.draft);
        if (shown != target->editor().text())
            target->editor().setText(shown);
    }
}

void CaptionListView::refreshPlaying(const CaptionRowContext& context)
{
    for (const auto& item : m_items) {
        InspectorCaptionRow* target = row(item.id);
        const bool playing = captionRowState(item, context).isPlaying;
        if (playing == target->fields().editor.isPlaying)
            continue;
        auto fields = target->fields();
        fields.editor.isPlaying = playing;
        target->setFields(fields);
    }
}

void CaptionListView::reconcile(const TranscriptDocument& document, const std::optional<CaptionInsertionDraft>& draft)
{
    auto items = captionRows(document, draft);
    const Uuid recognitionID = document.recognition().id();
    if (items == m_items && m_recognitionID == recognitionID)
        return;
    std::map<Uuid, CaptionRowItem> wanted;
    for (const auto& item : items)
        wanted.emplace(item.id, item);
    std::map<Uuid, InspectorCaptionRow*> kept;
    for (auto& [id, row] : m_rows) {
        // A row stays while its caption (or draft) does, under the same recognition: it keeps its
        // field with its focus and composition.
        const auto item = wanted.find(id);
        if (m_recognitionID == recognitionID && item != wanted.end() && item->second.isInsertionDraft == row->fields().editor.isInsertionDraft)
            kept.emplace(id, row);
        else
            delete row;
    }
    m_rows = std::move(kept);
    auto caption = document.captions().begin();
    for (const auto& item : items) {
        const TranscriptCaption* shown = item.isInsertionDraft ? nullptr : &*caption++;
        auto*& made = m_rows[item.id];
        if (!made)
            made = makeRow(item, shown, document, draft);
        m_rowsLayout->removeWidget(made);
    }
    for (const auto& item : items)
        m_rowsLayout->addWidget(m_rows[item.id]);
    m_items = std::move(items);
    m_recognitionID = recognitionID;
}

InspectorCaptionRow* CaptionListView::makeRow(const CaptionRowItem& item, const TranscriptCaption* caption, const TranscriptDocument& document,
    const std::optional<CaptionInsertionDraft>& draft)
{
    InspectorCaptionRow::Fields fields;
    fields.editor.captionID = item.id;
    fields.editor.recognitionID = document.recognition().id();
    fields.editor.isInsertionDraft = item.isInsertionDraft;
    auto actions = caption ? m_actions.captionRow(*caption, document) : m_actions.insertionRow(item.id);
    auto* made = new InspectorCaptionRow(fields, std::move(actions), this);
    made->editor().setText(shownText(item, caption, document, draft));
    return made;
}

std::string CaptionListView::shownText(const CaptionRowItem& item, const TranscriptCaption* caption, const TranscriptDocument& document,
    const std::optional<CaptionInsertionDraft>& draft) const
{
    return caption ? m_actions.shownText(*caption, document) : CaptionRowActions::shownText(item.id, draft);
}

}
