#pragma once

#include "app/model/captions/CaptionAppearance.h"
#include "app/model/tracks/CaptionRenderTrack.h"
#include "platform/geometry/Rect.h"
#include "platform/geometry/Size.h"

#include <QColor>
#include <QFont>
#include <QImage>
#include <QString>
#include <optional>
#include <string>
#include <vector>

namespace kestrovane {

// Lays captions out as one centred block near the bottom of the canvas, on a plate or as outlined
// text, and rasterises them. Sizes are worked out on a canonical canvas 1080 units high and scaled,
// so a caption covers the same share of the frame at every resolution. Pure; callable from any thread
// (every call makes its own text layouts).
namespace CaptionRenderer {

// The characters of one laid-out line: start and length in UTF-16 code units of the text.
struct LineRange {
    int location = 0;
    int length = 0;

    bool operator==(const LineRange&) const = default;
};

struct Layout {
    Rect frame;         // canvas units, origin bottom-left, y up: where the plate sits
    Size canonicalSize; // the plate, canonical units
    Rect textRect;      // canonical units from the plate's bottom-left corner
    double fontSize = 0;
    double canvasScale = 1; // canvas units per canonical unit
    std::vector<LineRange> lineRanges; // top line first
};

struct Raster {
    QImage image;
    Rect frame; // canvas units: the layout's origin, the bitmap's size over the pixel scale
};

// The text as it is laid out and drawn: the font, the colour, centred lines wrapped at words.
struct AttributedText {
    QString text;
    QFont font;
    QColor color;
    double lineSpacing = 0;
};

AttributedText attributedText(const std::string& text, double fontSize, const std::optional<std::string>& language, const CaptionAppearance&);

// None when the text is blank, the canvas has no finite positive size, the appearance's scale lies
// outside 0.65...1.6, or the text does not fit even at the smallest font size.
std::optional<Layout> layout(const std::string& text, Size canvasSize, std::optional<double> keystrokeScale,
    const std::optional<std::string>& language, const CaptionAppearance&);

// As `layout`, drawn at `pixelScale` bitmap pixels per canvas unit; none also when the bitmap would
// exceed 8192 pixels on a side or cannot be made.
std::optional<Raster> render(const std::string& text, Size canvasSize, double pixelScale, std::optional<double> keystrokeScale,
    const std::optional<std::string>& language, const CaptionAppearance&);

// The caption track's check that every cue fits, by the same layout.
CaptionRenderTrack::LayoutCheck layoutCheck();

// The text colour of a style without a colour of its own: white, or near-black on the light plate.
RGBAColor automaticTextColor(CaptionAppearance::Style);
// The sRGB relative luminance of a colour.
double luminance(const QColor&);

}

}
