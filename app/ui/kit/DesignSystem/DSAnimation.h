#pragma once

#include <optional>

namespace kestrovane {

// One of the kit's animation curves, as a value: a timing curve with its duration, or a spring, each
// optionally delayed and repeated. progress() says how far along the animated change is at a time
// after its start: 0 at the start, 1 once it has ended.
struct DSAnimation {
    enum class Curve { easeOut, easeInOut, bezier, spring };

    Curve curve = Curve::easeOut;
    double duration = 0.25;
    // The control points of a Bézier curve; (0, 0) and (1, 1) are its ends.
    double x1 = 0, y1 = 0, x2 = 1, y2 = 1;
    // A spring's response in seconds and its damping fraction (1 stops without overshoot).
    double response = 0.3, dampingFraction = 1;
    double delay = 0;
    // Forever, each other pass going back.
    bool repeatsForever = false;

    static constexpr DSAnimation easeOut(double duration) { return { .curve = Curve::easeOut, .duration = duration }; }
    static constexpr DSAnimation easeInOut(double duration) { return { .curve = Curve::easeInOut, .duration = duration }; }
    static constexpr DSAnimation bezier(double x1, double y1, double x2, double y2, double duration)
    {
        return { .curve = Curve::bezier, .duration = duration, .x1 = x1, .y1 = y1, .x2 = x2, .y2 = y2 };
    }
    static constexpr DSAnimation spring(double response, double dampingFraction)
    {
        return { .curve = Curve::spring, .response = response, .dampingFraction = dampingFraction };
    }
    constexpr DSAnimation delayed(double seconds) const
    {
        auto copy = *this;
        copy.delay = seconds;
        return copy;
    }
    constexpr DSAnimation repeatingForever() const
    {
        auto copy = *this;
        copy.repeatsForever = true;
        return copy;
    }

    // The length of one pass, delay left out; a spring's is the time it takes to settle.
    double passDuration() const;
    // How far along the change is at the time after its start (the delay included). A spring may
    // overshoot 1 before it settles; a repeating animation never ends.
    double progress(double elapsed) const;
    // The animation has ended by then (never for a repeating one).
    bool isFinished(double elapsed) const;

    bool operator==(const DSAnimation&) const = default;
};

}
