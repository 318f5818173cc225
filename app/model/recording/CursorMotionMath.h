#pragma once

#include "app/model/recording/CursorSample.h"
#include "platform/geometry/Size.h"

#include <cmath>
#include <cstddef>
#include <vector>

// Small numeric helpers shared by the cursor track operations. Every one of them gives a defined
// answer for NaN, since recorded tracks are outside input.
namespace kestrovane::cursorMotion {

// 1 above 1, the value within 0...1, and 0 below 0 or for NaN.
inline double clamp01(double value)
{
    if (value > 1)
        return 1;
    return value >= 0 ? value : 0;
}

inline double smoothstep(double value)
{
    return value * value * (3 - 2 * value);
}

inline double smootherstep(double value)
{
    return value * value * value * (10 + value * (6 * value - 15));
}

// max(1, value), with NaN taken as 1.
inline double atLeastOne(double value)
{
    return value > 1 ? value : 1;
}

// The distance between two normalised positions with each axis scaled by the given factors.
inline double scaledDistance(double dx, double dy, double width, double height)
{
    return std::hypot(dx * width, dy * height);
}

inline bool isInUnitSquare(const CursorPosition& position)
{
    return position.x >= 0 && position.x <= 1 && position.y >= 0 && position.y <= 1;
}

// The first index in [low, high) whose timestamp is after the time, or `high` when there is none, by
// bisection. Written out rather than taken from the standard library so that unsorted or NaN timestamps
// in a damaged file still give an index in range, never undefined behaviour.
inline std::size_t firstIndexAfter(const std::vector<CursorSample>& samples, double time, std::size_t low, std::size_t high)
{
    while (low < high) {
        const std::size_t middle = low + (high - low) / 2;
        if (samples[middle].timestamp <= time)
            low = middle + 1;
        else
            high = middle;
    }
    return low;
}

// The index of the last sample whose timestamp is at or before the time, or 0 when there is none.
inline std::size_t lastIndexAtOrBefore(const std::vector<CursorSample>& samples, double time)
{
    const std::size_t first = firstIndexAfter(samples, time, 0, samples.size());
    return first == 0 ? 0 : first - 1;
}

// Whether no timestamp is earlier than the one before it, and none is NaN.
inline bool samplesInTimeOrder(const std::vector<CursorSample>& samples)
{
    for (std::size_t index = 0; index < samples.size(); ++index)
        if (std::isnan(samples[index].timestamp) || (index > 0 && samples[index].timestamp < samples[index - 1].timestamp))
            return false;
    return true;
}

// What lastIndexAtOrBefore answers, for samples in time order, found by galloping out from `hint` and
// bisecting the last gallop: a lookup near the one before costs the logarithm of the distance between
// them, not of the whole list. The samples must not be empty.
inline std::size_t lastIndexAtOrBeforeNear(const std::vector<CursorSample>& samples, double time, std::size_t hint)
{
    const std::size_t count = samples.size();
    hint = hint < count ? hint : count - 1;
    std::size_t step = 1;
    if (samples[hint].timestamp <= time) {
        std::size_t known = hint;
        std::size_t beyond = count;
        while (step < count - known) {
            const std::size_t probe = known + step;
            if (samples[probe].timestamp > time) {
                beyond = probe;
                break;
            }
            known = probe;
            step *= 2;
        }
        return firstIndexAfter(samples, time, known + 1, beyond) - 1;
    }
    std::size_t after = hint;
    while (step <= after) {
        const std::size_t probe = after - step;
        if (samples[probe].timestamp <= time)
            return firstIndexAfter(samples, time, probe + 1, after) - 1;
        after = probe;
        step *= 2;
    }
    const std::size_t first = firstIndexAfter(samples, time, 0, after);
    return first == 0 ? 0 : first - 1;
}

// A position value turned into an index of a list of the given (non-zero) length, clamped as a
// double first: casting NaN or a value beyond the integer range is undefined.
inline std::size_t clampedIndex(double position, std::size_t count)
{
    if (!(position > 0))
        return 0;
    if (position >= double(count - 1))
        return count - 1;
    return static_cast<std::size_t>(position);
}

}
