#pragma once

#include "app/model/captions/CaptionAppearance.h"
#include "app/model/captions/TranscriptCaptionCue.h"
#include "platform/geometry/Size.h"

#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace kestrovane {

struct Project;

// A project's caption cues ready to draw: in order of their display start, with the caption language
// and look, and a quick answer to which text shows at a display time.
class CaptionRenderTrack {
public:
    // Whether the caption renderer can lay a text out on a canvas of that size (with the keystroke
    // overlay's scale when it is shown, the caption language and look). The compositor supplies it.
    using LayoutCheck = std::function<bool(const std::string& text, Size canvasSize, std::optional<double> keystrokeScale,
        const std::optional<std::string>& language, const CaptionAppearance&)>;

    // Cues only when captions are enabled and the project has a transcript; the language whenever it
    // has a transcript. Throws CaptionTimelineMappingError.
    static CaptionRenderTrack make(const Project&);
    // Never fails: sorts the cues by display start (equal starts keep their order) and indexes them.
    CaptionRenderTrack(std::vector<TranscriptCaptionCue>, std::optional<std::string> language, CaptionAppearance);

    const std::vector<TranscriptCaptionCue>& cues() const { return m_cues; }
    const std::optional<std::string>& language() const { return m_language; }
    const CaptionAppearance& appearance() const { return m_appearance; }

    // The texts showing at a display time, earlier starts first, one line feed between them and
    // trimmed; none when nothing shows or the time is negative or not finite. A cue shows from its
    // start, inclusive, to its end, exclusive.
    std::optional<std::string> text(double displayTime) const;

    // Lays out every distinct combination of visible captions once, where it begins; throws
    // CaptionOutputError::textDoesNotFit for the first that cannot be laid out.
    void validateRendering(Size canvasSize, std::optional<double> keystrokeScale, const LayoutCheck&) const;

private:
    std::vector<TranscriptCaptionCue> m_cues;
    std::optional<std::string> m_language;
    CaptionAppearance m_appearance;
    // Entry i: the largest display end among the first i + 1 cues, never below 0.
    std::vector<double> m_maximumEndThroughIndex;
};

}
