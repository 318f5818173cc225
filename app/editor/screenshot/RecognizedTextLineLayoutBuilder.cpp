#include "app/editor/screenshot/RecognizedTextLineLayoutBuilder.h"

#include "app/editor/screenshot/ScreenshotTextRecognition.h"

#include <algorithm>
#include <cmath>

namespace kestrovane::RecognizedTextLineLayoutBuilder {

namespace {

Rect onCanvas(const Rect& box, const Size& canvasSize)
{
    const Rect normalised = box.standardized();
    return Rect { normalised.x * canvasSize.width, normalised.y * canvasSize.height, normalised.width * canvasSize.width,
        normalised.height * canvasSize.height }
        .insetBy(-fragmentGrowth, -fragmentGrowth);
}

}

std::vector<RecognizedTextLineLayout> build(const std::vector<RecognizedTextLine>& lines, const Size& canvasSize)
{
    if (!std::isfinite(canvasSize.width) || !std::isfinite(canvasSize.height))
        return {};
    std::vector<const RecognizedTextLine*> ordered;
    ordered.reserve(lines.size());
    for (const auto& line : lines)
        ordered.push_back(&line);
    std::stable_sort(ordered.begin(), ordered.end(),
        [](const RecognizedTextLine* a, const RecognizedTextLine* b) { return ScreenshotTextRecognition::displayLineOrder(*a, *b); });

    std::vector<RecognizedTextLineLayout> layouts;
    std::size_t globalIndex = 0;
    for (const RecognizedTextLine* line : ordered) {
        std::vector<const RecognizedTextFragment*> fragments;
        for (const auto& fragment : line->fragments) {
            if (fragment.boundingBox.isFinite())
                fragments.push_back(&fragment);
        }
        if (fragments.empty())
            continue;
        std::stable_sort(fragments.begin(), fragments.end(), [](const RecognizedTextFragment* a, const RecognizedTextFragment* b) {
            return ScreenshotTextRecognition::displayReadingOrder(*a, *b);
        });
        RecognizedTextLineLayout layout { *line, Rect::null(), Rect::null(), {} };
        layout.fragments.reserve(fragments.size());
        for (const RecognizedTextFragment* fragment : fragments) {
            const Rect rect = onCanvas(fragment->boundingBox, canvasSize);
            layout.fragments.push_back({ *fragment, rect, globalIndex++ });
            layout.textRect = layout.textRect.united(rect);
        }
        layout.hitRect = layout.textRect.insetBy(-horizontalHitMargin, -verticalHitMargin);
        layouts.push_back(std::move(layout));
    }
    return layouts;
}

}
