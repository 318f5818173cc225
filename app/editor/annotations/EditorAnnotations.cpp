#include "app/editor/annotations/EditorAnnotations.h"

#include "app/editor/core/EditorCore.h"

#include <algorithm>
#include <limits>
#include <variant>

namespace kestrovane {

EditorAnnotations::EditorAnnotations(EditorCore& core, Host& host)
    : m_core(core)
    , m_host(host)
    , m_selectedAnnotationId(core.objectWillChange())
    , m_selectedAnnotationOrigin(core.objectWillChange(), AnnotationSelectionOrigin::placed)
    , m_videoAnnotationEditingID(core.objectWillChange())
    , m_videoAnnotationTextEditRequest(core.objectWillChange())
    , m_videoLoupeDragPreview(core.objectWillChange())
    , m_selectedVideoAnnotationChipMemberIDs(core.objectWillChange())
    , m_defaultVideoAnnotationEntrance(core.objectWillChange(), VideoAnnotationTiming::Entrance::automatic)
    , m_isVideoAnnotationMotionScopeShown(core.objectWillChange(), false)
    , m_videoAnnotationClickPreview(core.objectWillChange())
    , m_videoAnnotationMotionPreview(core.objectWillChange())
    , m_mosaicRegions(core.objectWillChange())
    , m_mosaicBlockSize(core.objectWillChange(), 12)
    , m_mosaicStyle(core.objectWillChange(), MosaicStyle::pixelate)
    , m_pixelatedImage(core.objectWillChange())
{
}

void EditorAnnotations::registerPendingEdits()
{
    using Kind = EditorPendingEditRegistry::Kind;
    // The drag cannot be ended from outside the lane that drives it.
    const auto timingEditRuns = [](EditorAnnotations& annotations) { return annotations.m_activeVideoAnnotationTimingEditID.has_value(); };
    m_core.registerPendingEdit<EditorAnnotations>(Kind::videoAnnotationTiming, *this, timingEditRuns, timingEditRuns,
        [](EditorAnnotations&) { return true; });
    m_core.registerPendingEdit<EditorAnnotations>(
        Kind::annotationText, *this, [](EditorAnnotations& annotations) { return static_cast<bool>(annotations.m_commitAnnotationTextInput); },
        {}, [](EditorAnnotations& annotations) {
            annotations.finishAnnotationTextInput();
            return true;
        });
    m_core.registerPendingEdit<EditorAnnotations>(
        Kind::annotationProperties, *this, [](EditorAnnotations& annotations) { return annotations.m_editCommitWorkItem.has_value(); }, {},
        [](EditorAnnotations& annotations) {
            annotations.flushPendingAnnotationEdit();
            return true;
        });
}

void EditorAnnotations::installChangeObservers()
{
    m_defaultVideoAnnotationEntrance.observe([this](const auto& old) { defaultVideoAnnotationEntranceDidChange(old); });
    m_selectedAnnotationId.observe([this](const auto& previous) { annotationSelectionDidChange(previous); });
    m_selectedVideoAnnotationChipMemberIDs.observe([this](const auto&) { selectedVideoAnnotationChipMemberIDsDidChange(); });
    m_mosaicBlockSize.observe([this](const auto&) { syncVideoMosaicLookToProject(); });
    m_mosaicStyle.observe([this](const auto&) { syncVideoMosaicLookToProject(); });
}

// The preference is written only when the editor reads the saved ones, and only for a real change.
void EditorAnnotations::defaultVideoAnnotationEntranceDidChange(VideoAnnotationTiming::Entrance old)
{
    if (m_core.usesSavedPreferences && *m_defaultVideoAnnotationEntrance != old)
        m_host.saveVideoAnnotationEntrancePreference(*m_defaultVideoAnnotationEntrance);
}

std::vector<Annotation> EditorAnnotations::annotations() const
{
    const Project& current = *m_core.project;
    if (current.mediaKind == MediaKind::screenshot)
        return current.annotations;
    const double displayTime = m_host.playbackDisplayTime();
    std::vector<Annotation> visible;
    for (const auto& annotation : current.annotations) {
        if (!annotation.videoTiming)
            continue;
        const auto range = annotation.videoTiming->displayRange(current.clips);
        if (range && range->lowerBound <= displayTime && displayTime < range->upperBound)
            visible.push_back(annotation);
    }
    return visible;
}

// A badge value read from a document may already be the largest there is; the next one stays there
// rather than wrapping to a negative number.
std::int64_t EditorAnnotations::nextAnnotationNumber() const
{
    std::optional<std::int64_t> largest;
    for (const auto& annotation : m_core.project->annotations) {
        if (const auto* number = std::get_if<Annotation::Number>(&annotation.kind))
            largest = std::max(largest.value_or(number->value), number->value);
    }
    if (!largest)
        return 1;
    if (*largest == std::numeric_limits<std::int64_t>::max())
        return *largest;
    return *largest + 1;
}

}
