#pragma once

#include "app/ui/editor/annotation-canvas/VideoAnnotationCanvasGeometry.h"
#include "app/ui/kit/DesignSystem/Components/DSAccessible.h"

#include "app/ui/kit/DesignSystem/DSAnimation.h"

#include <QImage>
#include <QRectF>
#include <QWidget>

#include <functional>
#include <optional>
#include <vector>

namespace kestrovane {

class DSMovementAnimator;

// The outlines of the members of the chip selected in the annotation lane, over the video annotation
// canvas: rounded rectangles (radius 6) stroked inside their bounds at 1.5 points with a faint shadow.
// An outline fades in when it comes and out when it goes, and the list's changes move with the settle
// motion (at once under reduced motion). Takes no pointer and is left out of accessibility. Main thread
// only.
class VideoAnnotationChipOutlines final : public QWidget, public DSAccessible {
public:
    static constexpr double cornerRadius = 6;
    static constexpr double lineWidth = 1.5;

    // How a change of the list moves: the settle motion unless motion is reduced, by default.
    using Motion = std::function<std::optional<DSAnimation>()>;
    static std::optional<DSAnimation> settleMotion();

    explicit VideoAnnotationChipOutlines(QWidget* parent = nullptr, Motion = &settleMotion);
    ~VideoAnnotationChipOutlines() override;

    void setBoxes(std::vector<OutlineBox>);
    const std::vector<OutlineBox>& boxes() const { return m_target; }

    struct Shown {
        Uuid id;
        QRectF rect;
        double opacity = 0;
    };
    // The outlines as they are drawn now, fading ones included.
    std::vector<Shown> shown() const;

    QAccessibleInterface* createAccessibleInterface() override;

protected:
    void paintEvent(QPaintEvent*) override;

private:
    struct Outline {
        Uuid id;
        QRectF from;
        QRectF to;
        double fromOpacity = 0;
        double toOpacity = 0;
    };
    void step(double progress);

    std::vector<OutlineBox> m_target;
    std::vector<Outline> m_outlines;
    double m_progress = 1;
    Motion m_motionChoice;
    DSMovementAnimator* m_motion;
    QImage m_picture;
};

}
