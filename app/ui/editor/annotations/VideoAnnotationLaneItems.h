#pragma once

#include "app/editor/annotations/editing/VideoAnnotationChipSelectionState.h"
#include "app/editor/annotations/lane/VideoAnnotationSnapping.h"
#include "app/model/annotations/VideoAnnotationTiming.h"
#include "app/ui/editor/annotations/VideoAnnotationChipContent.h"
#include "app/ui/editor/annotations/VideoAnnotationLaneGeometry.h"
#include "app/ui/kit/DesignSystem/Components/Liquid/LiquidSpanCaption.h"
#include "app/ui/kit/DesignSystem/Components/Liquid/LiquidSpanChrome.h"

#include <QColor>
#include <QFont>
#include <QRectF>
#include <QString>

#include <optional>
#include <string>
#include <vector>

class QPainter;

namespace kestrovane {

// The items the annotation lane paints. None takes input: the lane decides what the pointer is over
// from its geometry, and these only draw the state they are given, at the origin they are handed.

// One chip: the span chrome with, from 24 pt, its symbol and, from 80 pt, its text clear of the handles.
struct VideoAnnotationChipView {
    static constexpr double radius = 6;
    static constexpr double restFill = 0.18;
    static constexpr double symbolWidth = 24;
    static constexpr double textWidth = 80;
    static constexpr double handlesWidth = 48;
    static constexpr double textPadding = 18;

    VideoAnnotationChipContent content;
    double width = 0;
    VideoAnnotationChipSelectionState selection = VideoAnnotationChipSelectionState::none;
    bool isLive = false;
    bool isHovered = false;
    bool isGrabbed = false;

    LiquidSpanChrome chrome() const;
    // None for a bare span.
    std::optional<LiquidSpanCaption> caption() const;
    double captionPadding() const;
    void paint(QPainter&, QPointF origin) const;
};

// Hidden chips gathered behind one "+count" pill.
struct VideoAnnotationOverflowView {
    static constexpr double smallestTextScale = 0.8;

    int count = 0;
    bool isSelected = false;
    bool isHovered = false;

    QString text() const;
    LiquidSpanChrome chrome() const;
    // The caption, its font shrunk (to 0.8 of its size at most) until the text fits the pill.
    LiquidSpanCaption caption() const;
    void paint(QPainter&, QPointF origin) const;
};

// A recorded click: a 4 pt dot centred in its 6 pt frame, stronger and larger while hovered.
struct VideoAnnotationClickDotView {
    static constexpr double diameter = 4;
    static constexpr double hoveredScale = 1.5;

    // How far the hover look is shown, 0 to 1; the scale follows it unless motion is reduced.
    double hoverAmount = 0;
    bool reduceMotion = false;

    double opacity() const;
    double scale() const;
    void paint(QPainter&, QPointF centre) const;
};

// A piece of a floating label's one line: a text (digits in fixed-width cells) or a symbol, in a colour.
struct VideoAnnotationLabelRun {
    QString text;
    std::optional<std::string> symbol;
    QColor color;

    bool operator==(const VideoAnnotationLabelRun&) const = default;
};

// The capsule the lane's floating views share: its runs 4 pt apart, padded 8 by 3, on the menu glass
// with a hairline border and a soft shadow. It never wraps nor cuts its text.
struct VideoAnnotationFloatingLabel {
    static constexpr double horizontalPadding = 8;
    static constexpr double verticalPadding = 3;
    static constexpr double spacing = 4;
    static constexpr double shadowOpacity = 0.4;
    static constexpr int shadowRadius = 6;
    static constexpr QPointF shadowOffset { 0, 2 };

    std::vector<VideoAnnotationLabelRun> runs;

    static QFont font();
    QSizeF size() const;
    // Draws the capsule with its top-left at the origin.
    void paint(QPainter&, QPointF origin) const;

    bool operator==(const VideoAnnotationFloatingLabel&) const = default;
};

// A chip's times, the edge not being dragged dimmed, with the snap's name while an edge is snapped.
struct VideoAnnotationTimeBubble {
    VideoAnnotationTiming::DisplayRange range;
    std::optional<VideoAnnotationLanePart> edited;
    std::optional<VideoAnnotationSnapKind> snapKind;

    VideoAnnotationFloatingLabel label() const;
};

struct VideoAnnotationClickLabel {
    VideoAnnotationClickMarker marker;

    VideoAnnotationFloatingLabel label() const;
};

struct VideoAnnotationOverflowLabel {
    int count = 0;

    VideoAnnotationFloatingLabel label() const;
};

// The line at the time a dragged edge snaps to: 1 pt wide, centred on its x.
struct VideoAnnotationSnapGuideView {
    static constexpr double opacity = 0.55;

    double lineX = 0;
    double height = 0;

    // x on the device pixel grid of the ratio (halves away from zero).
    static double snapped(double x, double devicePixelRatio);
    void paint(QPainter&) const;
};

// "%lld more" for the count, as the pill's label and its accessibility name read.
std::string overflowText(int count);

}
