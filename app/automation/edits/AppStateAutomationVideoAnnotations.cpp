#include "app/automation/AppStateAutomation.h"

#include "app/editor/core/EditorPendingEditError.h"
#include "app/editor/EditorViewModel.h"
#include "app/editor/annotations/EditorAnnotations.h"
#include "platform/json/EnumRawValues.h"
#include "platform/text/UnicodeScalarProperties.h"
#include "platform/text/UnicodeScalars.h"

#include <algorithm>

namespace kestrovane {

namespace {

using AutomationAnnotationKinds::GeometryGroup;
using Entrance = VideoAnnotationTiming::Entrance;

constexpr std::string_view mosaicKind = "mosaic";
constexpr std::size_t textScalarLimit = 512;
// The stroke and number that the discarded trial geometry is built with; the real annotation takes
// the editor's defaults.
constexpr double trialWidth = 0.01;

[[noreturn]] void refuse(std::string message)
{
    throw AutomationCommandError::editFailed(std::move(message));
}

bool isControlCharacter(char32_t scalar)
{
    return scalar < 0x20 || scalar == 0x7F;
}

// Either sign counts; nan is not a size.
bool isNonZero(double value)
{
    return value < 0 || value > 0;
}

bool hasNonZeroSize(const std::optional<AutomationRectInfo>& rect)
{
    return rect && isNonZero(rect->width) && isNonZero(rect->height);
}

Rect rectOf(const AutomationRectInfo& rect)
{
    return { rect.x, rect.y, rect.width, rect.height };
}

void validateText(const std::optional<std::string>& text)
{
    if (!text)
        return;
    const auto scalars = UnicodeScalars::count(*text);
    if (!scalars || *scalars > textScalarLimit || anyScalar(*text, isControlCharacter))
        refuse("annotation text must have at most 512 Unicode scalars and no control characters");
}

void validateMosaic(const AutomationAnnotationRequest& request)
{
    if (!hasNonZeroSize(request.rect) || request.from || request.to || request.text || request.at || request.color || request.width)
        refuse("mosaic requires only a positive normalized rect");
    AppStateAutomation::automationNormalizedRect(rectOf(*request.rect), "rect");
}

// Each kind takes the fields of its own shape only; a box here is always a rect, never a diagonal.
void validateGeometryFields(const AutomationAnnotationRequest& request, AutomationAnnotationKind kind)
{
    bool matches = true;
    switch (AutomationAnnotationKinds::description(kind).geometryGroup) {
    case GeometryGroup::box:
        if (!request.rect)
            refuse("geometry fields do not match annotation kind");
        if (!hasNonZeroSize(request.rect))
            refuse("rect width and height must be positive");
        matches = !request.from && !request.to && !request.at && !request.text;
        break;
    case GeometryGroup::segment:
        matches = !request.rect && !request.at && !request.text;
        break;
    case GeometryGroup::anchor:
        matches = !request.rect && !request.from && !request.to && (kind == AutomationAnnotationKind::text || !request.text);
        break;
    }
    if (!matches)
        refuse("geometry fields do not match annotation kind");
}

bool isMosaicRequest(const AutomationVideoAnnotationRequest& request)
{
    return request.annotation.kind == mosaicKind;
}

Annotation mosaicAnnotation(const AutomationAnnotationRequest& request)
{
    const Rect region = AppStateAutomation::automationNormalizedRect(rectOf(*request.rect), "rect");
    Annotation annotation;
    annotation.id = Uuid::random();
    annotation.kind = Annotation::Mosaic { { region.x, region.y }, { region.x + region.width, region.y + region.height } };
    annotation.color = RGBAColor { 1, 1, 1, 1 };
    annotation.lineWidth = 0;
    annotation.textBackground = true;
    return annotation;
}

// Lets the user's unfinished edits land first, so that the automated change does not interleave with them.
void commitPendingEdits(EditorViewModel& editor)
{
    if (!editor.pendingEditRegistry().commitAll(EditorPendingEditRegistry::Reason::command))
        throw EditorPendingEditError::unfinishedEdit();
}

void requireTimedAnnotation(const Uuid& id, const EditorViewModel& editor)
{
    const Project& project = *editor.project;
    const bool present = project.mediaKind == MediaKind::video && std::ranges::any_of(project.annotations, [&](const Annotation& annotation) {
        return annotation.id == id && annotation.videoTiming;
    });
    if (!present)
        refuse("video annotation id is not present in this editor");
}

}

VideoAnnotationTiming::Entrance AppStateAutomation::automationVideoAnnotationEntrance(const AutomationVideoAnnotationRequest& request)
{
    const auto entrance = enumFromRawValue<Entrance>(request.entrance.value_or("none"));
    if (!entrance || (isMosaicRequest(request) && *entrance != Entrance::none))
        refuse("entrance must be auto, fade or none; mosaic requires none");
    return *entrance;
}

void AppStateAutomation::automationValidateVideoAnnotation(const AutomationAnnotationRequest& request)
{
    validateText(request.text);
    if (request.kind == mosaicKind)
        return validateMosaic(request);
    const auto kind = AutomationAnnotationKinds::fromRawValue(request.kind);
    if (!kind)
        refuse("unsupported video annotation kind");
    automationValidateStyleArguments(request, *kind);
    if (request.color)
        automationHexColor(*request.color);
    if (request.width)
        automationAnnotationWidth(*request.width);
    validateGeometryFields(request, *kind);
    automationAnnotationGeometry(request, *kind, request.width.value_or(trialWidth), [] { return std::int64_t { 1 }; });
}

VideoAnnotationTiming AppStateAutomation::automationValidateVideoTiming(const AutomationVideoAnnotationRequest& request, Entrance entrance,
    EditorViewModel& editor)
{
    auto timing = editor.annotations().explicitVideoAnnotationTiming(request.start, request.end, entrance);
    if (!timing)
        refuse("video annotations require finite 0 <= start < end in available source seconds and a positive intersection with a kept clip");
    return *timing;
}

// The timing is computed a last time inside the step: committing the user's edits may have moved the clips.
AutomationVideoAnnotationResult AppStateAutomation::automationAddVideoAnnotation(const AutomationVideoAnnotationRequest& request, EditorViewModel& editor)
{
    const Entrance entrance = automationVideoAnnotationEntrance(request);
    automationValidateVideoAnnotation(request.annotation);
    automationValidateVideoTiming(request, entrance, editor);
    commitPendingEdits(editor);
    automationValidateVideoTiming(request, entrance, editor);
    const bool mosaic = isMosaicRequest(request);
    const Annotation annotation = mosaic ? mosaicAnnotation(request.annotation) : automationMakeAnnotation(request.annotation, editor);
    const bool added = editor.performAsSingleUndoStep([&] {
        auto timing = editor.annotations().explicitVideoAnnotationTiming(request.start, request.end, entrance);
        if (!timing || (mosaic && entrance != Entrance::none))
            return false;
        Annotation timed = annotation;
        timed.videoTiming = std::move(timing);
        return editor.annotations().insertPreparedAnnotation(timed);
    });
    if (!added)
        refuse("video annotation source interval is no longer available");
    return { annotation.id, automationProjectInfo(editor) };
}

AutomationVideoAnnotationResult AppStateAutomation::automationRemoveVideoAnnotation(const std::string& id, EditorViewModel& editor)
{
    const auto found = Uuid::fromString(id);
    if (!found)
        refuse("invalid annotation id");
    requireTimedAnnotation(*found, editor);
    commitPendingEdits(editor);
    requireTimedAnnotation(*found, editor);
    editor.performAsSingleUndoStep([&] { editor.annotations().deleteVideoAnnotations({ *found }); });
    return { *found, automationProjectInfo(editor) };
}

}
