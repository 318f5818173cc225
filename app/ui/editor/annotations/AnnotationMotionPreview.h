#pragma once

#include "app/editor/annotations/lane/VideoAnnotationMotionFrame.h"
#include "app/model/annotations/Annotation.h"
#include "app/model/annotations/VideoAnnotationTiming.h"
#include "app/model/timeline/Clip.h"

#include <QImage>
#include <QRectF>
#include <QTimer>
#include <QWidget>

#include <optional>
#include <utility>

class QPainter;

namespace kestrovane {

class Clock;

// The scene a motion tile plays: a grey button in a 64 × 40 unit sketch of a screen, and three red
// annotations around it (a rounded box, an arrow from the lower left, a label tag) on a 2.2 s clip,
// visible from 0.22 s to before 1.98 s with the tile's entrance. Their look at each moment follows the
// player's rules: the automatic motion, a short fade, or a cut.
struct AnnotationMotionPreviewScript {
    static constexpr double duration = 2.2;
    static constexpr double speed = 0.55;
    static constexpr QRectF boxRect { 37, 6, 22, 16 };
    static constexpr QRectF button { 40, 9, 16, 10 };
    static constexpr QRectF buttonBar { 44, 13, 8, 2 };
    static constexpr QRectF tag { 6, 27, 22, 8 };
    static constexpr QRectF pillBars[] = { { 9, 30, 8, 2 }, { 19, 30, 6, 2 } };
    static constexpr QPointF arrowTail { 14, 25 };
    static constexpr QPointF arrowTip { 35, 14 };

    // Tile units to canvas points on the device pixel grid.
    struct TileSpace {
        double unit = 1;
        double pixel = 1;

        TileSpace(double width, double devicePixelRatio);
        // Edges on whole device pixels, at least a pixel wide and high.
        QRectF filled(const QRectF&) const;
        // Edges where a stroke of the width covers whole device pixels, and that width.
        std::pair<QRectF, double> outlined(const QRectF&, double width) const;
    };

    explicit AnnotationMotionPreviewScript(VideoAnnotationTiming::Entrance);

    // The script time shown that long after the picker opened (monotonic seconds): a 4 s loop that never
    // goes negative, also for a clock that went back.
    static double elapsed(double openedAt, double now);
    // The mark's look at the script time; none while it is not shown.
    std::optional<VideoAnnotationMotionFrame> frame(const Annotation&, double time) const;
    // The scene at the script time, or finished without one, in a canvas of the size.
    void draw(QPainter&, QSizeF size, double devicePixelRatio, std::optional<double> elapsed, double markOpacity) const;

    Clip clip;
    Annotation arrow;
    Annotation box;
    Annotation label;

private:
    // The label tag as one layer, drawn once per size and ratio: only its opacity and rise change.
    const QImage& labelLayer(QSizeF size, double devicePixelRatio) const;

    mutable QImage m_labelLayer;
};

// A 64 × 40 pt tile playing the script on the well, its marks stronger while selected. It repaints every
// 16 ms while it is visible and motion is not reduced; with reduced motion it shows the finished scene.
class AnnotationMotionMiniPreview final : public QWidget {
public:
    static constexpr int tileWidth = 64;
    static constexpr int tileHeight = 40;
    static constexpr double cornerRadius = 6;
    static constexpr double selectedMarkOpacity = 0.7;
    static constexpr double markOpacity = 0.55;

    AnnotationMotionMiniPreview(const Clock&, double openedAt, bool isSelected, VideoAnnotationTiming::Entrance, QWidget* parent = nullptr);

    // One frame: the well, the scene at the elapsed time (none: finished), the border.
    static void paint(QPainter&, const AnnotationMotionPreviewScript&, QSizeF size, double devicePixelRatio, std::optional<double> elapsed,
        bool isSelected);

    void setSelected(bool);
    void setReduceMotionOverride(std::optional<bool>);
    bool isAnimating() const { return m_timer.isActive(); }
    std::optional<double> elapsedNow() const;

protected:
    void paintEvent(QPaintEvent*) override;
    void showEvent(QShowEvent*) override;
    void hideEvent(QHideEvent*) override;

private:
    bool reduceMotion() const;
    void syncTimer();

    const Clock& m_clock;
    double m_openedAt;
    bool m_isSelected;
    AnnotationMotionPreviewScript m_script;
    std::optional<bool> m_reduceMotion;
    QTimer m_timer;
};

}
