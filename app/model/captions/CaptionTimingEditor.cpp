#include "app/model/captions/CaptionTimingEditor.h"

#include "app/model/captions/CaptionTimelineMapper.h"
#include "app/model/captions/CaptionTimelineMappingError.h"
#include "app/model/captions/TranscriptError.h"

#include <algorithm>
#include <cmath>
#include <string>

namespace kestrovane {

CaptionTimingEditingError::CaptionTimingEditingError(Kind kind)
    : Error("captionTiming." + std::string(rawValue(kind)), "The caption's timing cannot change: " + std::string(rawValue(kind)) + ".")
    , m_kind(kind)
{
}

namespace {

using EditingKind = CaptionTimingEditingError::Kind;
using Spans = CaptionTimelineMapper::Spans;
using CaptionTimingEditor::Piece;
using CaptionTimingEditor::Run;

[[noreturn]] void fail(EditingKind kind)
{
    throw CaptionTimingEditingError(kind);
}

TranscriptTimeRange range(double start, double end)
{
    if (!TranscriptTimeRange::isValid(start, end) || !std::isfinite(end - start))
        fail(EditingKind::invalidInput);
    return TranscriptTimeRange(start, end);
}

// Endpoint-exact interpolation that must land inside the target range.
double affine(double t, const TranscriptTimeRange& from, const TranscriptTimeRange& to)
{
    double result = CaptionTimelineMapper::interpolated(t, from.start(), from.end(), to.start(), to.end());
    if (!std::isfinite(result) || result < to.start() || result > to.end())
        fail(EditingKind::invalidInput);
    return result;
}

bool chains(const Piece& earlier, const Piece& later)
{
    return earlier.audio.end() == later.audio.start() && earlier.source.end() == later.source.start() && earlier.display.end() == later.display.start();
}

std::vector<Run> mappingRuns(const Spans& spans, const std::vector<Clip>& clips)
{
    std::vector<Run> runs;
    double displayStart = 0;
    std::size_t pairs = 0;
    for (const Clip& clip : clips) {
        if (!std::isfinite(displayStart))
            fail(EditingKind::invalidInput);
        double speed = clip.effectiveSpeed();
        double displayEnd = (clip.sourceEnd - clip.sourceStart) / speed + displayStart;
        if (!std::isfinite(displayEnd) || !(displayEnd > displayStart))
            fail(EditingKind::invalidInput);
        auto span = std::upper_bound(spans.begin(), spans.end(), clip.sourceStart,
            [](double time, const TranscriptAudioMap::Span& candidate) { return time < candidate.sourceRange.end(); });
        for (; span != spans.end() && span->sourceRange.start() < clip.sourceEnd; ++span) {
            if (++pairs > CaptionTimingEditor::maximumClipSpanPairs)
                fail(EditingKind::tooComplex);
            double lo = std::max(clip.sourceStart, span->sourceRange.start());
            double hi = std::min(span->sourceRange.end(), clip.sourceEnd);
            TranscriptTimeRange source = range(lo, hi);
            TranscriptTimeRange audio = range(affine(lo, span->sourceRange, span->audioRange), affine(hi, span->sourceRange, span->audioRange));
            // The exact shortcuts make a clip's last piece end exactly where the next clip's first begins.
            double pieceStart = lo == clip.sourceStart ? displayStart : displayStart + (lo - clip.sourceStart) / speed;
            double pieceEnd = hi == clip.sourceEnd ? displayEnd : displayStart + (hi - clip.sourceStart) / speed;
            Piece piece { audio, source, range(pieceStart, pieceEnd) };
            if (!runs.empty() && chains(runs.back().pieces.back(), piece))
                runs.back().pieces.push_back(piece);
            else
                runs.push_back({ { piece } });
        }
        displayStart = displayEnd;
    }
    return runs;
}

std::size_t spansOverlapping(const Spans& spans, const TranscriptTimeRange& audio)
{
    auto first = std::upper_bound(spans.begin(), spans.end(), audio.start(),
        [](double time, const TranscriptAudioMap::Span& span) { return time < span.audioRange.end(); });
    std::size_t count = 0;
    for (auto span = first; span != spans.end() && span->audioRange.start() < audio.end(); ++span)
        ++count;
    return count;
}

const TranscriptCaption& currentCaption(const TranscriptCaptionCue& cue, const TranscriptDocument& document)
{
    if (cue.id.recognitionID != document.recognition().id())
        fail(EditingKind::staleCue);
    const auto& captions = document.captions();
    auto found = std::find_if(captions.begin(), captions.end(), [&](const TranscriptCaption& caption) { return caption.id == cue.captionID; });
    if (found == captions.end())
        fail(EditingKind::staleCue);
    return *found;
}

void requireSameCue(const TranscriptCaptionCue& cue, const TranscriptCaption& caption, const TranscriptDocument& document, const std::vector<Clip>& clips)
{
    std::vector<TranscriptCaptionCue> cues;
    try {
        cues = CaptionTimelineMapper::cues({ caption }, document.recognition().id(), document.recognition().audioMap(), clips, NaturalLanguageTextBoundaryProvider {});
    } catch (const Error&) {
        fail(EditingKind::invalidInput);
    }
    if (cues.size() >= 2)
        fail(EditingKind::ambiguousSegment);
    if (cues.empty() || !(cues.front() == cue))
        fail(EditingKind::staleCue);
}

// The display time of an audio time within the run, through the first piece holding it.
std::optional<double> displayTimeOf(double audioTime, const Run& run)
{
    for (const Piece& piece : run.pieces) {
        if (piece.audio.start() <= audioTime && audioTime <= piece.audio.end())
            return affine(audioTime, piece.audio, piece.display);
    }
    return std::nullopt;
}

std::optional<double> audioTimeOf(double displayTime, const Run& run)
{
    for (const Piece& piece : run.pieces) {
        if (piece.display.start() <= displayTime && displayTime <= piece.display.end())
            return affine(displayTime, piece.display, piece.audio);
    }
    return std::nullopt;
}

}

CaptionTimingEditor::Context CaptionTimingEditor::context(const TranscriptCaptionCue& cue, const TranscriptDocument& document, const std::vector<Clip>& clips)
{
    if (cue.splitBasis != TranscriptCaptionCue::SplitBasis::complete)
        fail(EditingKind::partialPhrase);
    if (clips.size() > maximumClipCount)
        fail(EditingKind::tooComplex);
    const TranscriptCaption& caption = currentCaption(cue, document);
    const Spans& spans = document.recognition().audioMap().spans();
    std::size_t overlapping = spansOverlapping(spans, caption.audioRange);
    if (overlapping > 0) {
        std::size_t allowedClips = overlapping > maximumMappingWork ? 0 : maximumMappingWork / overlapping;
        if (clips.size() > allowedClips)
            fail(EditingKind::tooComplex);
    }
    requireSameCue(cue, caption, document, clips);

    auto runs = mappingRuns(spans, clips);
    const auto& audio = caption.audioRange;
    std::optional<std::size_t> kept;
    for (std::size_t index = 0; index < runs.size(); ++index) {
        const auto& first = runs[index].pieces.front();
        const auto& last = runs[index].pieces.back();
        bool holdsCue = first.display.start() <= cue.displayRange.start() && last.display.end() >= cue.displayRange.end()
            && first.audio.start() <= audio.start() && last.audio.end() >= audio.end();
        if (!holdsCue)
            continue;
        if (kept)
            fail(EditingKind::discontinuousMapping);
        kept = index;
    }
    if (!kept)
        fail(EditingKind::discontinuousMapping);

    const Run& run = runs[*kept];
    double lower = run.pieces.front().audio.start();
    double upper = run.pieces.back().audio.end();
    for (std::size_t index = 0; index < runs.size(); ++index) {
        if (index == *kept)
            continue;
        double otherStart = runs[index].pieces.front().audio.start();
        double otherEnd = runs[index].pieces.back().audio.end();
        if (!(otherEnd > lower && upper > otherStart))
            continue;
        // Audio that another stretch of the timeline also plays is off limits.
        if (audio.start() >= otherEnd)
            lower = std::max(lower, otherEnd);
        else if (audio.end() <= otherStart)
            upper = otherStart;
        else
            fail(EditingKind::ambiguousSegment);
    }
    auto boundsStart = displayTimeOf(lower, run);
    auto boundsEnd = displayTimeOf(upper, run);
    if (!boundsStart || !boundsEnd)
        fail(EditingKind::discontinuousMapping);
    TranscriptTimeRange bounds = range(*boundsStart, *boundsEnd);
    if (!(bounds.start() <= cue.displayRange.start() && cue.displayRange.end() <= bounds.end()))
        fail(EditingKind::discontinuousMapping);
    return { run, bounds, audio };
}

TranscriptTimeRange CaptionTimingEditor::audioRange(const TranscriptCaptionCue& cue, double displayStart, double displayEnd, const TranscriptDocument& document,
    const std::vector<Clip>& clips)
{
    Context found = context(cue, document, clips);
    if (displayStart < found.bounds.start() || displayEnd > found.bounds.end())
        fail(EditingKind::outOfBounds);
    auto edge = [&](double wanted, double shown, double stored) {
        if (wanted == shown)
            return stored;
        auto audio = audioTimeOf(wanted, found.run);
        if (!audio)
            fail(EditingKind::discontinuousMapping);
        return *audio;
    };
    double start = edge(displayStart, cue.displayRange.start(), found.currentAudioRange.start());
    double end = edge(displayEnd, cue.displayRange.end(), found.currentAudioRange.end());
    TranscriptTimeRange result = range(start, end);
    if (!document.recognition().audioMap().covers(result))
        fail(EditingKind::discontinuousMapping);
    return result;
}

}
