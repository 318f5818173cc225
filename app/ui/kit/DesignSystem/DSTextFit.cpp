#include "app/ui/kit/DesignSystem/DSTextFit.h"

#include <QFontInfo>
#include <QFontMetrics>
#include <QTextLayout>

#include <algorithm>
#include <cmath>
#include <utility>
#include <vector>

namespace kestrovane::DSTextFit {

namespace {

QFont sized(QFont font, int pixels)
{
    font.setPixelSize(std::max(1, pixels));
    return font;
}

// The font's size in pixels and the least it may shrink to.
std::pair<int, int> pixelRange(const QFont& font, double minimumScaleFactor)
{
    // A font set in points measures its size as the pixels it resolves to, not its line height.
    const int natural = font.pixelSize() > 0 ? font.pixelSize() : QFontInfo(font).pixelSize();
    const double factor = std::isfinite(minimumScaleFactor) ? std::clamp(minimumScaleFactor, 0.0, 1.0) : 1.0;
    return { natural, std::max(1, static_cast<int>(std::ceil(natural * factor))) };
}

bool fits(const QString& text, const QFont& font, int width)
{
    return QFontMetrics(font).horizontalAdvance(text) <= width;
}

// The text's lines wrapped at the width, between words where it can and anywhere where it must; the
// start of each line in the text.
std::vector<int> lineStarts(const QString& text, const QFont& font, int width)
{
    QTextLayout layout(text, font);
    QTextOption option;
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    layout.setTextOption(option);
    std::vector<int> starts;
    layout.beginLayout();
    for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
        line.setLineWidth(std::max(1, width));
        starts.push_back(line.textStart());
    }
    layout.endLayout();
    return starts;
}

QStringList linesOf(const QString& text, const std::vector<int>& starts, std::size_t count)
{
    QStringList lines;
    for (std::size_t index = 0; index < std::min(count, starts.size()); ++index) {
        const int end = index + 1 < starts.size() ? starts[index + 1] : text.size();
        lines.push_back(text.mid(starts[index], end - starts[index]).trimmed());
    }
    return lines;
}

}

QFont scaled(const QFont& font, double factor)
{
    QFont result = font;
    if (font.pointSizeF() > 0)
        result.setPointSizeF(font.pointSizeF() * factor);
    else if (font.pixelSize() > 0)
        result.setPixelSize(std::max(1, static_cast<int>(std::lround(font.pixelSize() * factor))));
    return result;
}

Fitted fit(const QString& text, const QFont& font, int width, double minimumScaleFactor, Qt::TextElideMode mode)
{
    const auto [natural, smallest] = pixelRange(font, minimumScaleFactor);
    for (int pixels = natural; pixels >= smallest; --pixels) {
        const QFont candidate = sized(font, pixels);
        if (fits(text, candidate, width))
            return { candidate, text };
    }
    const QFont smallestFont = sized(font, smallest);
    return { smallestFont, QFontMetrics(smallestFont).elidedText(text, mode, std::max(0, width)) };
}

FittedLines fitLines(const QString& text, const QFont& font, int width, int maximumLines, double minimumScaleFactor)
{
    const std::size_t most = static_cast<std::size_t>(std::max(1, maximumLines));
    const auto [natural, smallest] = pixelRange(font, minimumScaleFactor);
    for (int pixels = natural; pixels >= smallest; --pixels) {
        const QFont candidate = sized(font, pixels);
        const auto starts = lineStarts(text, candidate, width);
        if (starts.size() <= most)
            return { candidate, linesOf(text, starts, most) };
    }
    const QFont smallestFont = sized(font, smallest);
    const auto starts = lineStarts(text, smallestFont, width);
    QStringList lines = linesOf(text, starts, most - 1);
    lines.push_back(QFontMetrics(smallestFont).elidedText(text.mid(starts[most - 1]).trimmed(), Qt::ElideRight, std::max(0, width)));
    return { smallestFont, lines };
}

}
