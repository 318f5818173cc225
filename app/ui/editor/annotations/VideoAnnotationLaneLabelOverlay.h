#pragma once

#include <QWidget>

namespace kestrovane {

class VideoAnnotationLaneView;

// The strip above the annotation lane in which its floating label shows: a child of the timeline's
// content, beside the lane rather than inside it, so the label is not clipped by the lane. It takes no
// input; the lane places it and tells it to repaint.
class VideoAnnotationLaneLabelOverlay final : public QWidget {
public:
    // Room for the label and its margin above the lane.
    static constexpr int reach = 48;

    VideoAnnotationLaneLabelOverlay(VideoAnnotationLaneView&, QWidget* host);

    // Follows the lane's place and width, above it and over its neighbours.
    void place();

protected:
    void paintEvent(QPaintEvent*) override;

private:
    VideoAnnotationLaneView& m_lane;
};

}
