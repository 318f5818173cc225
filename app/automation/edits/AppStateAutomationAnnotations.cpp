#include "app/automation/AppStateAutomation.h"

#include "app/editor/EditorViewModel.h"
#include "app/editor/annotations/EditorAnnotations.h"
#include "app/editor/tools/AnnotationToolDefaults.h"
#include "platform/text/NumberText.h"
#include "platform/text/TextTrimming.h"
#include "platform/text/UnicodeCaseMapping.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace kestrovane {

namespace {

using AutomationAnnotationKinds::GeometryGroup;

AutomationCommandError refusal(std::string message)
{
    return AutomationCommandError::editFailed(std::move(message));
}

std::string quoted(std::string_view field)
{
    return "\"" + std::string(field) + "\"";
}

std::string pointText(const Point& point)
{
    return "(" + NumberText::shortest(point.x) + ", " + NumberText::shortest(point.y) + ")";
}

std::string kindList()
{
    std::string list;
    for (const auto& entry : AutomationAnnotationKinds::all) {
        if (!list.empty())
            list += ", ";
        list += entry.rawValue;
    }
    return list;
}

bool isWithinUnit(double value)
{
    return value >= 0 && value <= 1;
}

Point requiredPoint(const std::optional<AutomationPointInfo>& point, std::string_view field)
{
    return AppStateAutomation::automationNormalizedPoint({ point->x, point->y }, field);
}

// The anchored kinds: a trimmed text, or the next number, at a checked point.
Annotation::Kind anchoredGeometry(const AutomationAnnotationRequest& request, AutomationAnnotationKind kind, double width,
    const std::function<std::int64_t()>& number)
{
    const std::string_view name = AutomationAnnotationKinds::rawValue(kind);
    if (!request.at)
        throw refusal(quoted(name) + " needs an \"at\" point, {x, y} in 0-1 image fractions");
    const Point at = requiredPoint(request.at, "at");
    if (kind == AutomationAnnotationKind::number)
        return Annotation::Number { number(), at, width };
    const std::string_view content = request.text ? trimmedWhitespaceAndNewlines(*request.text) : std::string_view();
    if (content.empty())
        throw refusal("\"text\" must not be empty for a text annotation");
    return Annotation::Text { std::string(content), at, width };
}

// The arrow or line in the direction given: an arrow points from "from" to "to".
Annotation::Kind segmentGeometry(const AutomationAnnotationRequest& request, AutomationAnnotationKind kind)
{
    const auto& description = AutomationAnnotationKinds::description(kind);
    if (!request.from || !request.to)
        throw refusal(quoted(description.rawValue) + " needs \"from\" and \"to\" points, each {x, y} in 0-1 image fractions");
    const Point from = requiredPoint(request.from, "from");
    const Point to = requiredPoint(request.to, "to");
    if (from == to)
        throw refusal("\"from\" and \"to\" are the same point");
    return description.betweenPoints(from, to);
}

// Whether a number annotation already holds the largest value, after which there is none to give.
bool numberSequenceIsExhausted(const Project& project)
{
    return std::ranges::any_of(project.annotations, [](const Annotation& annotation) {
        const auto* number = std::get_if<Annotation::Number>(&annotation.kind);
        return number && number->value == std::numeric_limits<std::int64_t>::max();
    });
}

}

AutomationAnnotationKind AppStateAutomation::automationAnnotationKind(std::string_view text)
{
    const std::string_view trimmed = trimmedWhitespaceAndNewlines(text);
    const std::string lowered = lowercasedEnglishPOSIX(trimmed);
    for (const auto& entry : AutomationAnnotationKinds::all) {
        if (lowercasedEnglishPOSIX(entry.rawValue) == lowered)
            return entry.kind;
    }
    const std::string list = kindList();
    if (lowered == "freehand" || lowered == "loupe")
        throw refusal("\"kind\" " + std::string(trimmed)
            + " cannot be created from automation \u2014 a freehand stroke is a stream of sampled points and a loupe has to be aimed by eye "
              "(expected one of: "
            + list + ")");
    throw refusal("unknown annotation kind: " + std::string(trimmed) + " (expected one of: " + list + ")");
}

void AppStateAutomation::automationValidateStyleArguments(const AutomationAnnotationRequest& request, AutomationAnnotationKind kind)
{
    if (kind == AutomationAnnotationKind::highlight && (request.color || request.width))
        throw refusal(quoted(AutomationAnnotationKinds::rawValue(kind)) + " has no color or width: it dims everything outside its rect");
}

double AppStateAutomation::automationAnnotationWidth(double width)
{
    // Written so that nan fails too.
    if (!(width > 0 && width <= 1))
        throw refusal("\"width\" must be greater than 0 and at most 1: it is a fraction of the image height (about 0.007 for a normal "
                      "stroke, 0.05 for normal text), not pixels \u2014 got "
            + NumberText::shortest(width));
    return width;
}

Point AppStateAutomation::automationNormalizedPoint(const Point& point, std::string_view field)
{
    if (!std::isfinite(point.x) || !std::isfinite(point.y))
        throw refusal(quoted(field) + " is not a finite point: " + pointText(point));
    if (!isWithinUnit(point.x) || !isWithinUnit(point.y))
        throw refusal(quoted(field) + " is outside the image: " + pointText(point)
            + ". Annotation coordinates are 0-1 fractions of the captured image (0,0 = top-left, 1,1 = bottom-right), not pixels");
    return point;
}

Rect AppStateAutomation::automationNormalizedRect(const Rect& rect, std::string_view field)
{
    const Rect standardized = rect.standardized();
    automationNormalizedPoint({ standardized.x, standardized.y }, field);
    automationNormalizedPoint({ standardized.x + standardized.width, standardized.y + standardized.height }, field);
    if (!(standardized.width > 0) || !(standardized.height > 0))
        throw refusal(quoted(field) + " must have a width and height greater than 0");
    return standardized;
}

Rect AppStateAutomation::automationAnnotationBoxRect(const AutomationAnnotationRequest& request, AutomationAnnotationKind kind)
{
    if (const auto& rect = request.rect)
        return automationNormalizedRect({ rect->x, rect->y, rect->width, rect->height }, "rect");
    if (request.from && request.to) {
        const Point from = requiredPoint(request.from, "from");
        const Point to = requiredPoint(request.to, "to");
        return automationNormalizedRect(Rect { from.x, from.y, to.x - from.x, to.y - from.y }, "from/to");
    }
    throw refusal(quoted(AutomationAnnotationKinds::rawValue(kind))
        + " needs a \"rect\" {x, y, w, h}, or a \"from\"/\"to\" diagonal \u2014 all in 0-1 image fractions");
}

Annotation::Kind AppStateAutomation::automationAnnotationGeometry(const AutomationAnnotationRequest& request, AutomationAnnotationKind kind,
    double width, const std::function<std::int64_t()>& number)
{
    const auto& description = AutomationAnnotationKinds::description(kind);
    switch (description.geometryGroup) {
    case GeometryGroup::box: {
        const Rect box = automationAnnotationBoxRect(request, kind);
        return description.betweenPoints({ box.x, box.y }, { box.x + box.width, box.y + box.height });
    }
    case GeometryGroup::segment:
        return segmentGeometry(request, kind);
    case GeometryGroup::anchor:
        return anchoredGeometry(request, kind, width, number);
    }
    return {};
}

Annotation AppStateAutomation::automationMakeAnnotation(const AutomationAnnotationRequest& request, const EditorViewModel& editor)
{
    const AutomationAnnotationKind kind = automationAnnotationKind(request.kind);
    automationValidateStyleArguments(request, kind);
    const DrawTool tool = AutomationAnnotationKinds::description(kind).drawingTool;
    const RGBAColor color = request.color ? automationHexColor(*request.color) : editor.toolDefaults().defaultAnnotationColor(tool);
    const double size = request.width ? automationAnnotationWidth(*request.width) : editor.toolDefaults().defaultAnnotationSizeRatio(tool);
    // The editor is asked only when it has a number left to give.
    const auto nextNumber = [&editor] {
        if (numberSequenceIsExhausted(*editor.project))
            throw refusal("annotation number sequence is exhausted");
        return editor.annotations().nextAnnotationNumber();
    };
    Annotation annotation;
    annotation.kind = automationAnnotationGeometry(request, kind, size, nextNumber);
    annotation.id = Uuid::random();
    annotation.color = color;
    annotation.lineWidth = AutomationAnnotationKinds::sizeLivesInKind(kind) ? *editor.toolDefaults().arrowLineWidth() : size;
    annotation.textBackground = kind == AutomationAnnotationKind::text ? *editor.toolDefaults().annotationTextBackground() : true;
    annotation.videoTiming = std::nullopt;
    return annotation;
}

}
