#include "app/editor/screenshot/RecognizedTextLineLayoutBuilder.h"

#include "app/editor/screenshot/RecognizedTextReadingOrder.h"
#include "app/editor/screenshot/ScreenshotTextRecognition.h"

namespace kestrovane::RecognizedTextLineLayoutBuilder {

namespace {

// Both corners mapped, so the rectangle spans them whatever the sign of the content's size.
Rect onCanvas(const Rect& box, const Rect& content)
{
    const Rect normalised = box.standardized();
    const double left = content.x + content.width * normalised.minX();
    const double top = content.y + content.height * normalised.minY();
    const double right = content.x + content.width * normalised.maxX();
    const double bottom = content.y + content.height * normalised.maxY();
    return Rect { left, top, right - left, bottom - top }.standardized().insetBy(-fragmentGrowth, -fragmentGrowth);
}

}

std::vector<RecognizedTextLineLayout> build(const std::vector<RecognizedTextLine>& lines, const Size& canvasSize)
{
    return buildWithin(lines, Rect { 0, 0, canvasSize.width, canvasSize.height });
}

std::vector<RecognizedTextLineLayout> buildWithin(const std::vector<RecognizedTextLine>& lines, const Rect& contentRect)
{
    if (!contentRect.isFinite())
        return {};
    std::vector<const RecognizedTextLine*> ordered;
    ordered.reserve(lines.size());
    for (const auto& line : lines) {
        if (line.boundingBox.isFinite())
            ordered.push_back(&line);
    }
    sortInReadingOrder(ordered,
        [](const RecognizedTextLine* a, const RecognizedTextLine* b) { return ScreenshotTextRecognition::displayLineOrder(*a, *b); });

    std::vector<RecognizedTextLineLayout> layouts;
    std::size_t globalIndex = 0;
    for (const RecognizedTextLine* line : ordered) {
        std::vector<std::pair<const RecognizedTextFragment*, Rect>> fragments;
        for (const auto& fragment : line->fragments) {
            if (!fragment.boundingBox.isFinite())
                continue;
            const Rect rect = onCanvas(fragment.boundingBox, contentRect);
            if (rect.isFinite())
                fragments.emplace_back(&fragment, rect);
        }
        if (fragments.empty())
            continue;
        sortInReadingOrder(fragments, [](const auto& a, const auto& b) { return ScreenshotTextRecognition::displayReadingOrder(*a.first, *b.first); });
        RecognizedTextLineLayout layout { *line, Rect::null(), Rect::null(), {} };
        layout.fragments.reserve(fragments.size());
        for (const auto& [fragment, rect] : fragments) {
            layout.fragments.push_back({ *fragment, rect, globalIndex++ });
            layout.textRect = layout.textRect.united(rect);
        }
        layout.hitRect = layout.textRect.insetBy(-horizontalHitMargin, -verticalHitMargin);
        layouts.push_back(std::move(layout));
    }
    return layouts;
}

}
