#pragma once

#include "app/model/look/CanvasPolishPreset.h"

#include <QImage>
#include <QRectF>
#include <QWidget>

class QPainter;

namespace kestrovane {

// The miniature of a canvas look beside every style in the inspector: the look's background filling a
// card clipped to a rounded rectangle of radius 6, with a light screen card in its middle (0.64 × 0.57 of
// the frame, radius 3, a soft shadow 1 below) and a 1-wide inner edge over all. It fills whatever frame
// it is given, proportionally. Backgrounds by case: a solid colour; a linear gradient of the colours
// spread evenly along the angle (0° bottom to top, 90° left to right, y down; an angle that is no number
// reads as 135°); a blur: the fallback colours at 135° blurred with radius 3, so the edges turn
// transparent, under a dark veil (its own radius plays no part); a preset: its picture filling the card,
// cropped, never letterboxed. Colours are normalized first; an empty list draws the control background
// moved 1 % towards the accent.
struct LiquidStyleThumb {
    static constexpr qreal cornerRadius = 6;
    static constexpr qreal screenCornerRadius = 3;
    static constexpr qreal screenWidthFraction = 0.64;
    static constexpr qreal screenHeightFraction = 0.57;
    static constexpr qreal blurRadius = 3;
    static constexpr double fallbackAngle = 135;
    // The frame every thumbnail of the inspector has.
    static constexpr QSizeF frameSize { 42, 28 };

    // The screen card, centred in the frame.
    static QRectF screenRect(const QRectF& frame);
    // The colours a gradient or blur spreads: the normalized list, or the single wash for an empty one.
    static std::vector<RGBAColor> gradientColors(const std::vector<RGBAColor>&);

    // Draws the thumbnail; a preset's picture comes from the shipped pictures (read once per process).
    // A blur's ground is made once for its colours, size and scale. Main thread only.
    static void paint(QPainter&, const QRectF& frame, const CanvasPolishThumbnail&);
    // The same with the preset's picture given; none draws the wash in its place. Main thread only.
    static void paint(QPainter&, const QRectF& frame, const CanvasPolishThumbnail&, const QImage* presetPicture);
    // The shipped picture of the preset, reduced for thumbnails and kept for the process (read on the
    // first call for it); none when it cannot be read. Main thread only.
    static const QImage* presetPicture(CanvasBackgroundPreset);
};

// A thumbnail as a widget of the inspector's frame size; it takes no input.
class LiquidStyleThumbView final : public QWidget {
public:
    explicit LiquidStyleThumbView(CanvasPolishThumbnail, QWidget* parent = nullptr);

    const CanvasPolishThumbnail& thumbnail() const { return m_thumbnail; }
    void setThumbnail(CanvasPolishThumbnail);

protected:
    void paintEvent(QPaintEvent*) override;

private:
    CanvasPolishThumbnail m_thumbnail;
};

}
