#pragma once

#include "app/editor/annotations/lane/VideoAnnotationChipLayoutResult.h"
#include "app/model/timeline/Clip.h"
#include "app/ui/editor/annotations/VideoAnnotationLaneAnimator.h"
#include "app/ui/editor/annotations/VideoAnnotationLaneInteraction.h"
#include "app/ui/editor/annotations/VideoAnnotationLaneItems.h"
#include "app/ui/kit/DesignSystem/Components/DSAccessible.h"
#include "app/ui/kit/Utilities/NextTurnRefresh.h"
#include "platform/signal/Connection.h"

#include <QPointer>
#include <QTimer>
#include <QWidget>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

class QMenu;

namespace kestrovane {

class EditorViewModel;
class PointerDragGesture;
class VideoAnnotationLaneLabelOverlay;

// The annotation lane of the video timeline: every timed annotation a chip at its time range, chips that
// do not fit gathered into "+n" pills, the recorded clicks as dots in annotation mode, the snap guide of
// a dragged edge, and a floating label above the lane with the times under the pointer. Every pointer
// event goes to the lane's interactor with the timeline's three callbacks in its context; the lane calls
// none of them itself, and every edit goes through the editor model. A right press (or Control-press) on
// a chip opens its menu. Items are painted, and assistive technology reads one element per chip, pill
// and dot.
class VideoAnnotationLaneView final : public QWidget, public DSAccessible, private LaneCursorSink {
public:
    struct Inputs {
        VideoAnnotationChipLayoutResult layout;
        double timelineWidth = 0;
        double pixelsPerSecond = 0;
        double displayCurrentTime = 0;
        double contentOffsetX = 0;
        double viewportWidth = 0;
        bool operator==(const Inputs&) const = default;
    };
    struct Callbacks {
        std::function<void(double contentX)> onScrub;
        std::function<void()> onScrubEnd;
        // Scrolls the timeline content by a delta and answers the resulting content offset.
        std::function<double(double deltaX)> onAutoPan;
    };
    // The floating label's place in lane coordinates, above the lane.
    struct FloatingLabel {
        VideoAnnotationFloatingLabel label;
        QRectF frame;
    };

    static constexpr double trackRadius = 10;
    // How far past the viewport's edges click dots are still drawn.
    static constexpr double dotMargin = 12;
    static constexpr double labelMargin = 4;
    static constexpr double nudgeStep = 0.1;
    // How far past the viewport a chip's or pill's frame may start and still be drawn.
    static constexpr double paintMargin = 16;

    // The height for the layout's rows; any row count, negative or huge, gives a finite height.
    static double height(int rowCount);

    // The floating label lives in the overlay host (the timeline's content, by default the lane's parent)
    // so it can float above the lane unclipped.
    VideoAnnotationLaneView(EditorViewModel&, Callbacks, QWidget* parent = nullptr, QWidget* overlayHost = nullptr);
    ~VideoAnnotationLaneView() override;

    const Inputs& inputs() const { return m_inputs; }
    void setInputs(Inputs);
    void setReduceMotionOverride(std::optional<bool> reduceMotion) { m_reduceMotion = reduceMotion; }
    void setDevicePixelRatioOverride(std::optional<double> ratio) { m_devicePixelRatio = ratio; }

    VideoAnnotationLaneInteractor& interactor() { return *m_interactor; }
    EditorViewModel& editor() const { return m_viewModel; }
    // The chip bar of a chip in the lane's coordinates, where the lane also hit-tests it.
    QRectF chipFrame(const VideoAnnotationChip&) const;
    // The context the interactor gets with every event.
    VideoAnnotationLaneContext context() const;

    // What the lane draws, as it would be drawn now.
    struct DrawnChip {
        VideoAnnotationChip chip;
        VideoAnnotationChipView view;
        QPointF origin;
        int stackingOrder = 0;
        double opacity = 1;
    };
    // With visibleOnly, the chips that reach into the viewport (widened by the shadow's reach) alone.
    std::vector<DrawnChip> drawnChips(bool visibleOnly = false) const;
    std::optional<FloatingLabel> floatingLabel() const;
    // How far the floating label shows, 0 to 1: it fades in as it comes and out as it goes.
    double floatingLabelOpacity() const;
    std::optional<double> snapGuideX() const;
    // The lane, drawn at its size into the painter (the widget's paint, also for pictures and the bench).
    void paint(QPainter&);
    // The label above the lane, drawn with the painter's origin at the lane's top-left.
    void paintFloatingLabel(QPainter&);

    // The menu of the chip under the pointer; none over anything else. The caller owns it.
    std::unique_ptr<QMenu> makeContextMenu();
    const AnnotationsByID& annotationsByIDNow() const;
    std::vector<VideoAnnotationClickMarker> visibleMarkers() const;
    VideoAnnotationChipSelectionState selection(const VideoAnnotationChip&) const;
    bool isOverflowSelected(const VideoAnnotationOverflow&) const;
    QAccessibleInterface* createAccessibleInterface() override;

protected:
    bool eventFilter(QObject*, QEvent*) override;
    void paintEvent(QPaintEvent*) override;
    void mousePressEvent(QMouseEvent*) override;
    void mouseMoveEvent(QMouseEvent*) override;
    void leaveEvent(QEvent*) override;
    void moveEvent(QMoveEvent*) override;
    void resizeEvent(QResizeEvent*) override;
    void hideEvent(QHideEvent*) override;
    void showEvent(QShowEvent*) override;

private:
    struct Seen {
        std::vector<Clip> clips;
        bool isAnnotationMode = false;
        bool isPlaying = false;
    };
    struct Departing {
        DrawnChip drawn;
        VideoAnnotationLaneAnimator::Key key;
    };

    void setLaneCursor(Qt::CursorShape) override;
    void refresh();
    void runChangeHandlers();
    void syncPresentation();
    void placeOverlay();
    void keepAnimating();
    void openMenu(QPoint globalPosition);
    std::size_t rowsKey() const;
    std::unordered_set<Uuid> motionScope() const;
    bool reduceMotion() const;
    double devicePixelRatioNow() const;
    Point lanePoint(QPointF) const;
    void gestureChanged(QPointF location, QPointF translation);
    void gestureEnded();
    bool isInMotionScope(const std::vector<Uuid>&, const std::unordered_set<Uuid>&) const;
    bool reachesViewport(const QRectF&) const;

    EditorViewModel& m_viewModel;
    Callbacks m_callbacks;
    Inputs m_inputs;
    std::unique_ptr<VideoAnnotationLaneModel> m_model;
    std::unique_ptr<VideoAnnotationLaneInteractor> m_interactor;
    std::unique_ptr<PointerDragGesture> m_drag;
    VideoAnnotationLaneInteractor::GestureValue m_lastGesture;
    bool m_isPressing = false;
    // The keys held at the lane's last mouse event.
    Qt::KeyboardModifiers m_modifiers;
    QPointer<VideoAnnotationLaneLabelOverlay> m_overlay;
    VideoAnnotationLaneAnimator m_animator;
    std::vector<Departing> m_departing;
    std::vector<DrawnChip> m_previousChips;
    std::optional<std::size_t> m_rowsKey;
    bool m_hasPresented = false;
    QSizeF m_labelSize;
    // The label last shown, drawn while it fades out.
    std::optional<FloatingLabel> m_fadingLabel;
    Seen m_seen;
    NextTurnRefresh m_laterRefresh;
    QTimer m_frameTimer;
    std::optional<bool> m_reduceMotion;
    std::optional<double> m_devicePixelRatio;
    mutable std::optional<AnnotationsByID> m_annotationsByID;
    std::vector<Connection> m_connections;
    bool m_isAbandoned = false;
};

}
