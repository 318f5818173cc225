#pragma once

#include "app/model/timeline/Clip.h"
#include "platform/uuid/Uuid.h"

#include <QWidget>

#include <functional>
#include <memory>
#include <optional>
#include <unordered_map>
#include <vector>

class QMenu;

namespace kestrovane {
class SnapTargets;
}

namespace kestrovane {

class ClipView;
class DSHaptics;
class DSMovementAnimator;
class DSPresentationEffect;
class EditorViewModel;
class PointerDragGesture;
class SplitModeCursorModifier;
class TimelineCutLineView;
class TimelineTrackBackground;
class TimelineView;

// The timeline's clip track: the glass track on which the clips lie end to end as bars, the split-mode
// tint with the highlight and cut line of the clip under the pointer, the split-mode input layer above
// the bars, and the clip and track context menus. It keeps no state of its own: it reads the timeline's
// metrics and view state at each sync and calls the timeline's and the editor's operations.
//
// The row reaches hintLift points above the track so that the bars' restore hints show; the track
// itself starts at hintLift. Bars are reused by clip id; an inserted bar fades in (growing from 97 %
// unless motion is reduced), a removed one fades out without taking input and then goes.
class ClipTrackRow final : public QWidget {
public:
    static constexpr double cornerRadius = 16;
    static constexpr double insertionScale = 0.97;

    // Whether either end of the clip's kept range lies more than 0.0001 s inside its media.
    static bool isTrimmed(const Clip&);

    ClipTrackRow(TimelineView&, EditorViewModel&, QWidget* parent = nullptr);
    ~ClipTrackRow() override;

    // Lays the row out again from the timeline and the editor as they are now.
    void sync();

    TimelineTrackBackground& background() const { return *m_background; }
    QWidget& splitInputLayer() const { return *m_splitInput; }
    SplitModeCursorModifier& splitCursor() const { return *m_splitCursor; }
    // The live bars in clip order; bars fading out are not among them.
    std::vector<ClipView*> bars() const;
    ClipView* bar(const Uuid& clipID) const;
    // The presentation effect of a bar, live or leaving.
    DSPresentationEffect* barEffect(const ClipView*) const;
    std::size_t leavingBarCount() const { return m_leaving.size(); }

    // The menus, made for one clip and acting on it alone, or for the track.
    std::unique_ptr<QMenu> makeClipMenu(const Uuid& clipID);
    std::unique_ptr<QMenu> makeTrackMenu();
    void toggleSplitMode();

    // Whether motion is reduced, read at each insertion; the desktop's setting unless set.
    void setReduceMotion(std::function<bool()>);
    // The feedback the bars' snapping plays; the kit's shared one unless set. The bars are made again.
    void setHaptics(DSHaptics*);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    struct Bar {
        ClipView* view = nullptr;
        DSPresentationEffect* effect = nullptr;
        DSMovementAnimator* birth = nullptr;
    };

    void syncBars();
    void layOutBars();
    void syncSplitOverlay();
    Bar makeBar(const Clip&);
    void removeBar(Bar);
    void selectClip(const Uuid&);
    void splitHover(double x);
    void splitHoverEnded();
    void splitDragChanged(double x);
    void splitDragEnded();
    std::optional<double> clampedX(double x) const;
    double trackTop() const;

    TimelineView& m_timeline;
    EditorViewModel& m_editor;
    std::function<bool()> m_reduceMotion;
    DSHaptics* m_haptics = nullptr;
    TimelineTrackBackground* m_background;
    QWidget* m_barsLayer;
    QWidget* m_tint;
    TimelineCutLineView* m_cutLine;
    QWidget* m_splitInput;
    SplitModeCursorModifier* m_splitCursor;
    std::unique_ptr<PointerDragGesture> m_splitDrag;
    std::optional<double> m_lastSplitDragX;
    std::vector<Uuid> m_order;
    std::unordered_map<Uuid, Bar> m_bars;
    // The trim targets of the last layout, shared by every bar and kept while they stay the same, so an
    // unchanged bar is left alone.
    std::shared_ptr<const SnapTargets> m_snapTargets;
    std::vector<Bar> m_leaving;
};

}
