#include "app/automation/AppStateAutomation.h"

#include "app/editor/EditorViewModel.h"
#include "app/editor/annotations/EditorAnnotations.h"
#include "platform/geometry/Rect.h"

#include <algorithm>

namespace kestrovane {

namespace {

AutomationPointInfo pointInfo(const Point& point)
{
    return { point.x, point.y };
}

AutomationRectInfo cornersRect(const Point& start, const Point& end)
{
    return AppStateAutomation::automationStandardizedRect(Rect { start.x, start.y, end.x - start.x, end.y - start.y });
}

// The smallest rectangle holding every point; none without points.
std::optional<AutomationRectInfo> boundingRect(const std::vector<Point>& points)
{
    if (points.empty())
        return std::nullopt;
    Point low = points.front();
    Point high = points.front();
    for (const Point& point : points) {
        low = { std::min(low.x, point.x), std::min(low.y, point.y) };
        high = { std::max(high.x, point.x), std::max(high.y, point.y) };
    }
    return cornersRect(low, high);
}

// Fills the kind's name, its geometry and its width: the size of a text or number, else the line width.
struct KindDescription {
    AutomationAnnotationInfo& info;
    double lineWidth;

    void operator()(const Annotation::Text& text) const
    {
        info.kind = Annotation::Text::caseName;
        info.at = pointInfo(text.position);
        info.text = text.content;
        info.width = text.fontSize;
    }
    void operator()(const Annotation::Number& number) const
    {
        info.kind = Annotation::Number::caseName;
        info.at = pointInfo(number.position);
        info.number = number.value;
        info.width = number.size;
    }
    void operator()(const Annotation::Arrow& arrow) const { segment(Annotation::Arrow::caseName, arrow.start, arrow.end); }
    void operator()(const Annotation::Line& line) const { segment(Annotation::Line::caseName, line.start, line.end); }
    void operator()(const Annotation::Freehand& freehand) const
    {
        info.kind = Annotation::Freehand::caseName;
        info.rect = boundingRect(freehand.points);
        info.width = lineWidth;
    }
    // Every other kind is a box between two corners; a loupe's magnification is not reported.
    template<typename Box>
    void operator()(const Box& box) const
    {
        info.kind = Box::caseName;
        info.rect = cornersRect(box.start, box.end);
        info.width = lineWidth;
    }

    void segment(std::string_view name, const Point& start, const Point& end) const
    {
        info.kind = name;
        info.from = pointInfo(start);
        info.to = pointInfo(end);
        info.width = lineWidth;
    }
};

}

AutomationRectInfo AppStateAutomation::automationStandardizedRect(const Rect& rect)
{
    const Rect standardized = rect.standardized();
    return { standardized.x, standardized.y, standardized.width, standardized.height };
}

std::optional<std::vector<AutomationAnnotationInfo>> AppStateAutomation::automationAnnotationInfos(const EditorViewModel& editor)
{
    const auto& annotations = editor.project->annotations;
    if (annotations.empty())
        return std::nullopt;
    std::vector<AutomationAnnotationInfo> infos;
    infos.reserve(annotations.size());
    for (const Annotation& annotation : annotations) {
        AutomationAnnotationInfo info;
        info.id = annotation.id.string();
        info.color = automationHexString(annotation.color);
        std::visit(KindDescription { info, annotation.lineWidth }, annotation.kind);
        infos.push_back(std::move(info));
    }
    return infos;
}

std::optional<std::vector<AutomationRectInfo>> AppStateAutomation::automationMosaicInfos(const EditorViewModel& editor)
{
    const auto& regions = *editor.annotations().mosaicRegions();
    if (regions.empty())
        return std::nullopt;
    std::vector<AutomationRectInfo> infos;
    infos.reserve(regions.size());
    for (const Rect& region : regions)
        infos.push_back(automationStandardizedRect(region));
    return infos;
}

}
