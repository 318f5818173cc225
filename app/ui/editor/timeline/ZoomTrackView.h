#pragma once

#include "app/model/timeline/Clip.h"

#include <QWidget>

#include <vector>

namespace kestrovane {

class EditorViewModel;

// The zoom track row of the timeline: the project's zoom spans as bars over their display times, as wide
// as the timeline content and 32 points tall. Editing the spans is not offered here.
class ZoomTrackView final : public QWidget {
public:
    struct Inputs {
        std::vector<Clip> clips;
        double pixelsPerSecond = 0;
        double displayCurrentTime = 0;
        bool operator==(const Inputs&) const = default;
    };
    // The row's tuning, as the timeline gives it.
    struct Configuration {
        double edgeHitWidth = 16;
        double dragThreshold = 3;
        double minimumSpanWidth = 6;
        double defaultZoomDuration = 2;
        double addPreviewBadgePadding = 5;
        double addPreviewIconStrokeWidth = 0.75;
        double handleVerticalPadding = 6;
        double splitCutLineHeight = 32;
    };
    static constexpr double height = 32;

    explicit ZoomTrackView(EditorViewModel&, QWidget* parent = nullptr);

    const Inputs& inputs() const { return m_inputs; }
    void setInputs(Inputs);
    const Configuration& configuration() const { return m_configuration; }
    // The bars of the project's zoom spans, in the row's coordinates, in the project's order.
    std::vector<QRectF> spanFrames() const;

protected:
    void paintEvent(QPaintEvent*) override;

private:
    EditorViewModel& m_viewModel;
    Inputs m_inputs;
    Configuration m_configuration;
};

}
