#include "app/editor/annotations/EditorAnnotations.h"

#include "app/editor/core/EditorCore.h"

#include <algorithm>
#include <limits>
#include <variant>

namespace kestrovane {

EditorAnnotations::EditorAnnotations(EditorCore& core, Host& host)
    : m_core(core)
    , m_host(host)
    , m_videoAnnotationClickPreview(core.objectWillChange())
    , m_videoAnnotationMotionPreview(core.objectWillChange())
    , m_mosaicRegions(core.objectWillChange())
    , m_mosaicBlockSize(core.objectWillChange(), 12)
    , m_mosaicStyle(core.objectWillChange(), MosaicStyle::pixelate)
    , m_pixelatedImage(core.objectWillChange())
{
}

void EditorAnnotations::installChangeObservers()
{
    m_mosaicBlockSize.observe([this](const auto&) { syncVideoMosaicLookToProject(); });
    m_mosaicStyle.observe([this](const auto&) { syncVideoMosaicLookToProject(); });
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
