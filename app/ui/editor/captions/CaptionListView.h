#pragma once

#include "app/editor/captions/CaptionInsertionDraft.h"
#include "app/ui/editor/captions/CaptionRowItem.h"
#include "platform/uuid/Uuid.h"

#include <QWidget>

#include <map>
#include <optional>
#include <string>
#include <vector>

class QVBoxLayout;

namespace kestrovane {

class CaptionRowActions;
class InspectorCaptionRow;
class TranscriptDocument;

// The captions tab's list, top to bottom: the header row (the header's groups, one accessibility
// container "inspectorCaptions_header"), the "Text" group row (its header with the options menu and the
// notices below it), then one row per caption of the transcript with the insertion row among them.
// The caption rows are kept by id: a row that stays keeps its widget and its live text field, so focus,
// caret and input-method state survive a change elsewhere in the list; rows come, go and move with the
// document, each rebuilt only when it changes kind or the recognition is replaced. Their state is read
// anew at every refresh and pushed in only where it changed. Main thread only.
class CaptionListView final : public QWidget {
public:
    // Between the header's groups.
    static constexpr int headerSpacing = 22;
    // Above the "Text" group row, below it, and between its header and the notices.
    static constexpr int textGroupTop = 22;
    static constexpr int textGroupBottom = 12;
    static constexpr int textGroupSpacing = 12;
    // Below every caption row.
    static constexpr int rowBottom = 8;
    // Rows reach 8 points past the column on either side.
    static constexpr int rowInset = -8;

    // The list owns the header's groups, the text header and the notices.
    CaptionListView(std::vector<QWidget*> headerGroups, QWidget* textHeader, QWidget* status, const CaptionRowActions&, QWidget* parent = nullptr);
    ~CaptionListView() override;

    // Brings the caption rows in line with the document and the open draft, then pushes every row's
    // state; none drops every row.
    void update(const TranscriptDocument*, const CaptionRowContext&);
    // Only the playing marks, for the playhead moving between refreshes.
    void refreshPlaying(const CaptionRowContext&);

    // The caption rows, top to bottom.
    const std::vector<CaptionRowItem>& rowItems() const { return m_items; }
    InspectorCaptionRow* row(const Uuid&) const;
    QWidget& header() const { return *m_header; }
    // The "Text" group row: where the list scrolls to reveal the notices.
    QWidget& textGroup() const { return *m_textGroup; }

private:
    void reconcile(const TranscriptDocument&, const std::optional<CaptionInsertionDraft>&);
    // The caption is the item's (none for the insertion row).
    InspectorCaptionRow* makeRow(const CaptionRowItem&, const TranscriptCaption*, const TranscriptDocument&, const std::optional<CaptionInsertionDraft>&);
    std::string shownText(const CaptionRowItem&, const TranscriptCaption*, const TranscriptDocument&, const std::optional<CaptionInsertionDraft>&) const;
    void clearRows();

    const CaptionRowActions& m_actions;
    QWidget* m_header;
    QWidget* m_textGroup;
    QVBoxLayout* m_rowsLayout;
    std::map<Uuid, InspectorCaptionRow*> m_rows;
    std::vector<CaptionRowItem> m_items;
    // The recognition the rows were made for.
    std::optional<Uuid> m_recognitionID;
};

}
