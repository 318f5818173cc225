#pragma once

#include "app/model/captions/TranscriptCaptionCue.h"
#include "app/model/coding/HashCombine.h"
#include "app/model/project/Project.h"
#include "app/ui/editor/timeline/CaptionTimingDrag.h"
#include "app/ui/kit/DesignSystem/Components/DSAccessible.h"
#include "app/ui/kit/DesignSystem/Components/Liquid/LiquidSpanChrome.h"
#include "app/ui/kit/Utilities/NextTurnRefresh.h"
#include "platform/signal/Connection.h"

#include <QPointer>
#include <QWidget>

#include <functional>
#include <optional>
#include <unordered_map>
#include <vector>

namespace kestrovane {

class CaptionCueBar;
class DSFocusRingVisibility;
class DSHaptics;
class EditorViewModel;

// The caption lane of the timeline in caption mode: every cue of the project's transcript as a bar at
// its place on the edited timeline, 44 points tall and as wide as the timeline content. A click selects
// a caption (seeking to it and revealing it in the inspector), a double click or Return opens its text,
// Left and Right walk from caption to caption and Space plays or pauses. The selected caption, while the
// caption model lets its timing change, carries two handles that drag its start or end with snapping to
// the other cues' edges and the playhead, or nudge it by 0.05 s from the keyboard; a drag of a bar's
// middle moves the whole cue, either edge snapping the same way. A drag shows a time badge above the
// lane and is committed once, when it ends.
//
// The lane keeps a copy of the cue list, rebuilt when the project's transcript, clips or identity change,
// and builds bars only for the cues in the visible window (with a 16-point margin). Everything it
// changes goes through the editor's caption operations. Main thread only.
class CaptionTrackView final : public QWidget, public DSAccessible {
public:
    using Edge = CaptionTimingDrag::Edge;
    using Span = CaptionTimingDrag::Span;
    using DragDraft = CaptionTimingDrag::DragDraft;
    using CueID = TranscriptCaptionCue::ID;

    struct Inputs {
        double pixelsPerSecond = 0;
        double displayCurrentTime = 0;
        double contentOffsetX = 0;
        double viewportWidth = 0;

        bool operator==(const Inputs&) const = default;
    };

    // Which part of the lane has the keyboard: a bar, or its start or end handle.
    struct FocusTarget {
        enum class Kind { cue, start, end };
        Kind kind = Kind::cue;
        CueID id;

        bool operator==(const FocusTarget&) const = default;
    };

    // The haptics and focus-ring visibility are the kit's shared ones unless given.
    explicit CaptionTrackView(EditorViewModel&, QWidget* parent = nullptr, DSHaptics* = nullptr, DSFocusRingVisibility* = nullptr);
    ~CaptionTrackView() override;

    const Inputs& inputs() const { return m_inputs; }
    void setInputs(Inputs);

    // State.
    const std::vector<TranscriptCaptionCue>& cues() const { return m_cues; }
    const std::optional<DragDraft>& draft() const { return m_draft; }
    bool dragCancelled() const { return m_dragCancelled; }
    const std::optional<CueID>& adjustableCueID() const { return m_adjustableCueID; }
    const std::optional<CueID>& hoveredCueID() const { return m_hoveredCueID; }
    const std::optional<FocusTarget>& focusedTarget() const { return m_focusedTarget; }
    // The bar built for the cue now; none for a cue outside the visible window.
    CaptionCueBar* bar(const CueID&) const;
    std::vector<CaptionCueBar*> bars() const;
    // The badge over a drag; hidden without one.
    QWidget& timeBadge() const { return *m_badge; }
    QString timeBadgeText() const;
    // The badge's centre in the lane's coordinates.
    QPointF timeBadgeCentre() const;

    // The cues drawn now, and a cue's range as drawn (the draft's while it drags that cue).
    std::vector<std::size_t> visibleCues() const;
    Span displayedRange(const TranscriptCaptionCue&) const;
    QString accessibilityValue(const Span&, bool selected) const;
    static QString identifier(const CueID&);
    // The lane's texts, through the application's translations.
    static QString localized(const char* english);
    // The edges the cue's chrome draws as engaged: the dragged one, and the focused handle's while focus
    // rings show.
    LiquidSpanEdges engagedHandleEdges(const CueID&) const;
    bool isKeyboardFocusVisible() const;

    void refreshCues();
    void refreshAdjustability();
    void selectNeighbor(const CueID&, int direction);

    // What a bar and its handles ask for.
    void select(const TranscriptCaptionCue&);
    void editText(const TranscriptCaptionCue&);
    void togglePlayPause();
    void setHoveredCueID(std::optional<CueID>);
    void setFocusedTarget(std::optional<FocusTarget>);
    // A press began on a bar or a handle: a gesture cancelled before it no longer blocks this one.
    void handlePressBegan();
    void updateDrag(const TranscriptCaptionCue&, Edge, double translation);
    void finishDrag();
    // Escape on a handle: the draft goes, uncommitted, and the rest of the gesture is ignored.
    void cancelDrag();
    // The gesture's handle went, or its button was let go elsewhere: it ends, nothing committed, and
    // the next drag starts afresh.
    void abandonGesture();
    void nudge(const TranscriptCaptionCue&, Edge, double delta);

    QAccessibleInterface* createAccessibleInterface() override;

protected:
    void paintEvent(QPaintEvent*) override;
    void showEvent(QShowEvent*) override;
    void hideEvent(QHideEvent*) override;
    void moveEvent(QMoveEvent*) override;
    bool eventFilter(QObject*, QEvent*) override;

private:
    // What the lane last saw of the project and the session, to tell a change.
    struct Seen {
        std::optional<TranscriptDocument> transcript;
        std::vector<Clip> clips;
        Uuid projectID;
        std::optional<CueID> selectedCueID;
        bool isGenerationBusy = false;
    };

    void sync();
    void followChanges();
    void layOutBars();
    void placeBadge();
    void focusTargetWidget();
    const TranscriptCaptionCue* cue(const CueID&) const;
    CaptionTimingDrag::Window visibleWindow() const;

    EditorViewModel& m_viewModel;
    DSHaptics& m_haptics;
    DSFocusRingVisibility& m_focusVisibility;
    Inputs m_inputs;
    std::optional<FocusTarget> m_focusedTarget;
    std::vector<TranscriptCaptionCue> m_cues;
    std::optional<DragDraft> m_draft;
    bool m_dragCancelled = false;
    std::optional<CueID> m_adjustableCueID;
    std::optional<CueID> m_hoveredCueID;
    std::optional<Seen> m_seen;
    std::unordered_map<CueID, CaptionCueBar*> m_bars;
    // Over the lane's parent, so that it can overhang the lane's top edge.
    QPointer<QWidget> m_badge;
    // A focus change to show once the target's widget exists.
    bool m_focusPending = false;
    bool m_isClosing = false;
    NextTurnRefresh m_laterSync;
    std::vector<Connection> m_connections;
    QPointer<QWidget> m_watchedWindow;
};

}

template<>
struct std::hash<kestrovane::CaptionTrackView::FocusTarget> {
    std::size_t operator()(const kestrovane::CaptionTrackView::FocusTarget& target) const noexcept
    {
        std::size_t seed = 0;
        kestrovane::hashCombine(seed, static_cast<int>(target.kind));
        kestrovane::hashCombine(seed, target.id.recognitionID);
        kestrovane::hashCombine(seed, target.id.captionID);
        kestrovane::hashCombine(seed, target.id.firstClipID);
        kestrovane::hashCombine(seed, target.id.pieceIndex);
        return seed;
    }
};
