#include "app/editor/annotations/EditorAnnotations.h"

#include "app/editor/annotations/editing/MosaicMarks.h"
#include "app/editor/core/EditorCore.h"
#include "app/model/annotations/MosaicStyle.h"
#include "platform/text/Localizer.h"

#include <algorithm>
#include <cmath>
#include <string>
#include <unordered_set>
#include <variant>

namespace kestrovane {

namespace {

// A new annotation shows this long from the playhead, and never shorter than the minimum.
constexpr double newAnnotationSeconds = 3.0;
constexpr double shortestNewAnnotationSeconds = 0.5;
// A new annotation starts at least this far before the end of the timeline.
constexpr double newAnnotationEndMarginSeconds = 0.1;
// A chip starting this close to the playhead is the one the user means to add to.
constexpr double joinToleranceSeconds = 0.0075;
// A seek into an annotation lands this far inside it, clear of the frame on its edge.
constexpr double rangeInsetSeconds = 0.005;

struct KindSymbol {
    DrawTool tool;
    const char* symbol;
};

// Icon ids of the chip symbols, by the tool of the annotation's kind; the mosaic follows the mosaic style.
constexpr KindSymbol kindSymbols[] = {
    { DrawTool::text, "textformat" },
    { DrawTool::number, "number.circle" },
    { DrawTool::arrow, "arrow.up.right" },
    { DrawTool::rectangle, "rectangle" },
    { DrawTool::roundedRectangle, "rectangle.roundedtop" },
    { DrawTool::ellipse, "oval" },
    { DrawTool::line, "line.diagonal" },
    { DrawTool::highlight, "square.dashed.inset.filled" },
    { DrawTool::loupe, "plus.magnifyingglass" },
    { DrawTool::freehand, "pencil.tip" },
};

}

// A mosaic hides its region to the end of the video, over trimmed edges too; any other annotation
// joins a chip starting at the playhead, else gets a short stretch from it.
std::optional<Annotation> EditorAnnotations::prepareVideoAnnotation(const Annotation& annotation)
{
    if (m_core.project->mediaKind == MediaKind::screenshot)
        return annotation;
    const auto& clips = m_core.project->clips;
    const double duration = VideoAnnotationTiming::timelineDuration(clips);
    if (!std::isfinite(duration) || duration <= 0)
        return std::nullopt;
    const double playhead = m_host.playbackDisplayTime();
    const double start = std::isnan(playhead) ? 0 : std::min(std::max(playhead, 0.0), std::max(duration - newAnnotationEndMarginSeconds, 0.0));

    Annotation prepared = annotation;
    if (isMosaic(annotation)) {
        const auto timing = VideoAnnotationTiming::fromDisplayRange({ start, duration }, clips, VideoAnnotationTiming::Entrance::none);
        prepared.videoTiming = timing ? std::optional(timing->reachingTrimmedTimelineEdges(clips)) : std::nullopt;
    } else {
        prepared.videoTiming = joinedVideoAnnotationTiming(playhead);
        if (!prepared.videoTiming)
            prepared.videoTiming = defaultVideoAnnotationTiming(start, duration);
    }
    if (!prepared.videoTiming)
        return std::nullopt;
    return prepared;
}

// Mosaic chips are private regions of their own and never joined.
std::optional<VideoAnnotationTiming> EditorAnnotations::joinedVideoAnnotationTiming(double atPlayhead) const
{
    const VideoAnnotationChip* nearest = nullptr;
    double nearestDistance = 0;
    const auto consider = [&](const std::vector<VideoAnnotationChip>& chips) {
        for (const auto& chip : chips) {
            const double distance = std::abs(chip.displayRange.lowerBound - atPlayhead);
            if (chip.key.isPrivacy || !(distance <= joinToleranceSeconds))
                continue;
            if (!nearest || distance < nearestDistance) {
                nearest = &chip;
                nearestDistance = distance;
            }
        }
    };
    const auto& layout = videoAnnotationChipLayout();
    consider(layout.chips);
    consider(layout.hiddenChips);
    if (!nearest)
        return std::nullopt;
    const auto& annotations = m_core.project->annotations;
    const auto first = std::ranges::find(annotations, nearest->memberIDs.front(), &Annotation::id);
    if (first == annotations.end() || !first->videoTiming)
        return std::nullopt;

    const std::unordered_set<Uuid> members(nearest->memberIDs.begin(), nearest->memberIDs.end());
    std::optional<VideoAnnotationTiming::Entrance> common;
    bool mixed = false;
    for (const auto& annotation : annotations) {
        if (!annotation.videoTiming || !members.contains(annotation.id))
            continue;
        mixed = mixed || (common && *common != annotation.videoTiming->entrance);
        common = annotation.videoTiming->entrance;
    }
    VideoAnnotationTiming timing = *first->videoTiming;
    timing.entrance = common && !mixed ? *common : *m_defaultVideoAnnotationEntrance;
    return timing;
}

// Near the end the stretch moves back, so it still lasts the minimum (or the whole, shorter timeline).
std::optional<VideoAnnotationTiming> EditorAnnotations::defaultVideoAnnotationTiming(double at, double timelineDuration) const
{
    VideoAnnotationTiming::DisplayRange range { at, std::min(at + newAnnotationSeconds, timelineDuration) };
    if (range.upperBound - range.lowerBound < shortestNewAnnotationSeconds)
        range = { std::max(timelineDuration - shortestNewAnnotationSeconds, 0.0), timelineDuration };
    return VideoAnnotationTiming::fromDisplayRange(range, m_core.project->clips, *m_defaultVideoAnnotationEntrance);
}

void EditorAnnotations::revealNewVideoAnnotation(const Annotation& annotation)
{
    if (m_core.project->mediaKind != MediaKind::video || !annotation.videoTiming)
        return;
    const auto range = annotation.videoTiming->displayRange(m_core.project->clips);
    if (!range)
        return;
    seekIntoVideoAnnotationRangeIfOutside(*range);
    selectAnnotation(annotation.id, std::nullopt);
}

std::string EditorAnnotations::annotationSymbol(const Annotation& annotation) const
{
    if (isMosaic(annotation))
        return *m_mosaicStyle == MosaicStyle::pixelate ? "square.grid.3x3.fill" : "circle.dotted.circle";
    const DrawTool tool = drawToolFor(annotation.kind);
    const auto found = std::ranges::find(kindSymbols, tool, &KindSymbol::tool);
    return found == std::end(kindSymbols) ? std::string() : found->symbol;
}

// The shape kinds are labelled with their tool's name; a text with its own words.
std::string EditorAnnotations::annotationLabel(const Annotation& annotation) const
{
    const auto& localizer = Localizer::shared();
    if (const auto* text = std::get_if<Annotation::Text>(&annotation.kind))
        return text->content.empty() ? localizer.localizedString("Text") : text->content;
    if (const auto* number = std::get_if<Annotation::Number>(&annotation.kind))
        return fillPlaceholders(localizer.localizedString("Number %lld"), { std::to_string(number->value) });
    if (isMosaic(annotation))
        return localizedName(*m_mosaicStyle);
    return accessibilityName(drawToolFor(annotation.kind), localizer);
}

// Automation names source seconds directly, also inside trimmed-away media; only media no clip has is refused.
std::optional<VideoAnnotationTiming> EditorAnnotations::explicitVideoAnnotationTiming(
    double start, double end, VideoAnnotationTiming::Entrance entrance)
{
    if (m_core.project->mediaKind != MediaKind::video || !std::isfinite(start) || !std::isfinite(end) || start < 0 || !(end > start))
        return std::nullopt;
    const auto& clips = m_core.project->clips;
    const auto isFinite = [](const Clip& clip) {
        return std::isfinite(clip.availableStart) && std::isfinite(clip.availableEnd) && std::isfinite(clip.sourceStart)
            && std::isfinite(clip.sourceEnd);
    };
    if (clips.empty() || !std::ranges::all_of(clips, isFinite))
        return std::nullopt;
    const double availableStart = std::ranges::min(clips, {}, &Clip::availableStart).availableStart;
    const double availableEnd = std::ranges::max(clips, {}, &Clip::availableEnd).availableEnd;
    if (start < availableStart || end > availableEnd)
        return std::nullopt;
    const auto anchor = std::ranges::find_if(
        clips, [&](const Clip& clip) { return std::min(clip.sourceEnd, end) > std::max(clip.sourceStart, start); });
    if (anchor == clips.end())
        return std::nullopt;
    return VideoAnnotationTiming { .clipID = anchor->id, .sourceStart = start, .sourceEnd = end, .entrance = entrance, .unknownRawValues = {} };
}

void EditorAnnotations::seekIntoVideoAnnotationRangeIfOutside(VideoAnnotationTiming::DisplayRange range)
{
    const double playhead = m_host.playbackDisplayTime();
    if (range.lowerBound <= playhead && playhead < range.upperBound)
        return;
    m_host.seek(range.lowerBound + std::min((range.upperBound - range.lowerBound) * 0.5, rangeInsetSeconds));
}

}
