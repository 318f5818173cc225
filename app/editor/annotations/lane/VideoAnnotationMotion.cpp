#include "app/editor/annotations/lane/VideoAnnotationMotion.h"

#include <algorithm>
#include <cmath>

namespace kestrovane {

namespace {

enum class MotionClass { text, number, lineStroke, outlineShape, overlay, privacy };

MotionClass motionClass(const Annotation::Kind& kind)
{
    struct Classify {
        MotionClass operator()(const Annotation::Text&) const { return MotionClass::text; }
        MotionClass operator()(const Annotation::Number&) const { return MotionClass::number; }
        MotionClass operator()(const Annotation::Arrow&) const { return MotionClass::lineStroke; }
        MotionClass operator()(const Annotation::Line&) const { return MotionClass::lineStroke; }
        MotionClass operator()(const Annotation::Freehand&) const { return MotionClass::lineStroke; }
        MotionClass operator()(const Annotation::Rectangle&) const { return MotionClass::outlineShape; }
        MotionClass operator()(const Annotation::RoundedRectangle&) const { return MotionClass::outlineShape; }
        MotionClass operator()(const Annotation::Ellipse&) const { return MotionClass::outlineShape; }
        MotionClass operator()(const Annotation::Highlight&) const { return MotionClass::overlay; }
        MotionClass operator()(const Annotation::Loupe&) const { return MotionClass::overlay; }
        MotionClass operator()(const Annotation::Mosaic&) const { return MotionClass::privacy; }
    };
    return std::visit(Classify {}, kind);
}

// The entrance length each class is designed for, before short annotations scale it down.
double baseEntranceTime(MotionClass motion, bool staggersText)
{
    switch (motion) {
    case MotionClass::text:
        return staggersText ? 0.37 : 0.25;
    case MotionClass::number:
        return 0.28;
    case MotionClass::lineStroke:
        return 0.35;
    case MotionClass::outlineShape:
        return 0.4;
    case MotionClass::overlay:
        return 0.2;
    case MotionClass::privacy:
        return 0;
    }
    return 0;
}

constexpr double textStagger = 0.12;
constexpr double textEntrance = 0.25;
constexpr double numberPop = 0.28;
constexpr double numberFadeIn = 0.12;
constexpr double lineStrokeEntrance = 0.35;
constexpr double outlineEntrance = 0.4;
constexpr double overlayEntrance = 0.2;
constexpr double exitLength = 0.2;
constexpr double textRise = 0.008;
constexpr double badgeStartScale = 0.6;

double clamp01(double value)
{
    if (std::isnan(value) || value < 0)
        return 0;
    return value > 1 ? 1 : value;
}

// Progress through an entrance phase of the given length; a phase of no length is already over.
double phaseProgress(double elapsed, double length)
{
    return length <= 0 ? 1 : clamp01(elapsed / length);
}

double easeOutCubic(double progress)
{
    double rest = 1 - progress;
    return 1 - rest * rest * rest;
}

double cubicBezier(double s, double first, double second)
{
    double rest = 1 - s;
    return 3 * rest * rest * s * first + 3 * rest * s * s * second + s * s * s;
}

// The badge pop: a cubic easing through (0.34, 1.56) and (0.64, 1.0) that overshoots 1 before it
// settles, solved for x by halving.
double badgePop(double progress)
{
    double s = progress;
    double lower = 0;
    double upper = 1;
    for (int step = 0; step < 32; ++step) {
        if (cubicBezier(s, 0.34, 0.64) < progress) {
            lower = s;
            s = (s + upper) / 2;
        } else {
            upper = s;
            s = (lower + s) / 2;
        }
    }
    return cubicBezier(s, 1.56, 1.0);
}

double badgeScale(double local, double timeScale)
{
    double length = numberPop * timeScale;
    if (length <= 0)
        return 1;
    double progress = local / length;
    if (progress >= 1)
        return 1;
    if (std::isnan(progress) || progress <= 0)
        return badgeStartScale;
    return badgeStartScale + (1 - badgeStartScale) * badgePop(progress);
}

}

VideoAnnotationMotionFrame VideoAnnotationMotion::autoFrame(const Annotation::Kind& kind, double local, double remaining, double duration, bool staggersText)
{
    MotionClass motion = motionClass(kind);
    double timeScale = 1;
    if (motion != MotionClass::privacy && duration > 0) {
        double shortened = 0.6 * duration / baseEntranceTime(motion, staggersText);
        if (shortened < 1)
            timeScale = shortened;
    }
    double exitWindow = 0.25 * duration;
    double exit = 1;
    if (exitWindow > 0)
        exit = clamp01(remaining / std::min(exitWindow, exitLength));

    VideoAnnotationMotionFrame frame;
    switch (motion) {
    case MotionClass::text: {
        double delay = staggersText ? textStagger * timeScale : 0;
        double eased = easeOutCubic(phaseProgress(local - delay, textEntrance * timeScale));
        frame.opacity = exit * eased;
        frame.rise = textRise * (1 - eased);
        break;
    }
    case MotionClass::number:
        frame.scale = badgeScale(local, timeScale);
        frame.opacity = exit * phaseProgress(local, numberFadeIn * timeScale);
        break;
    case MotionClass::lineStroke:
        frame.strokeProgress = easeOutCubic(phaseProgress(local, lineStrokeEntrance * timeScale));
        frame.opacity = exit;
        break;
    case MotionClass::outlineShape:
        frame.strokeProgress = easeOutCubic(phaseProgress(local, outlineEntrance * timeScale));
        frame.opacity = exit;
        break;
    case MotionClass::overlay:
        frame.opacity = std::min(phaseProgress(local, overlayEntrance * timeScale), exit);
        break;
    case MotionClass::privacy:
        // A privacy region must cover its content from the first frame: it never fades in.
        frame.opacity = exit;
        break;
    }
    return frame;
}

bool VideoAnnotationMotion::isStroked(const Annotation::Kind& kind)
{
    MotionClass motion = motionClass(kind);
    return motion == MotionClass::lineStroke || motion == MotionClass::outlineShape;
}

std::unordered_set<VideoAnnotationChipKey> VideoAnnotationMotion::chipKeysContainingStrokes(const std::vector<Annotation>& annotations)
{
    std::unordered_set<VideoAnnotationChipKey> keys;
    for (const Annotation& annotation : annotations) {
        if (annotation.videoTiming && isStroked(annotation.kind))
            keys.insert(VideoAnnotationChipKey::of(*annotation.videoTiming, false));
    }
    return keys;
}

}
