#pragma once

#include <QFont>
#include <QRectF>
#include <QString>

#include <optional>
#include <string>

class QPainter;

namespace kestrovane {

// The standard content of a span's chrome: a symbol of our set and a one-line text, 3 points apart, in
// the label colour (0.75 emphasised, 0.5 otherwise). Leading placement takes the whole space and starts
// at its leading edge; centred placement keeps its own size in the middle. The text is shown verbatim as
// plain text and cut with "…" where the space ends.
struct LiquidSpanCaption {
    enum class Placement { centered, leading };

    static constexpr double spacing = 3;
    static constexpr double emphasizedOpacity = 0.75;
    static constexpr double plainOpacity = 0.5;

    std::optional<std::string> symbol;
    std::optional<QString> text;
    bool isEmphasized = false;
    Placement placement = Placement::centered;
    QFont font;

    struct Layout {
        std::optional<QRectF> symbol;
        std::optional<QRectF> text;
        // The text as drawn, cut to the space.
        QString shownText;
    };

    double opacity() const { return isEmphasized ? emphasizedOpacity : plainOpacity; }
    // The side of the symbol's square: the font's size.
    double symbolSide() const;
    // The caption's own size: its parts side by side, as high as the taller.
    QSizeF naturalSize() const;
    // Where the symbol and the text lie in the space; an empty caption has neither.
    Layout layout(const QRectF& space) const;
    void paint(QPainter&, const QRectF& space) const;
};

}
