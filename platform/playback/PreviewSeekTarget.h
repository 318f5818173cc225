#pragma once

#include <optional>

namespace kestrovane {

// Where a seek asked to land: a time with a tolerance before and after it. The player seeks to the key
// frame before the time and decodes forward, asking of each decoded frame whether it is the one.
class PreviewSeekTarget {
public:
    enum class Verdict { keepDecoding, takeThis, takePrevious };

    // None for a non-finite time or tolerance; a negative tolerance counts as 0.
    static std::optional<PreviewSeekTarget> make(double time, double toleranceBefore, double toleranceAfter);

    double time() const { return m_time; }
    double toleranceBefore() const { return m_before; }
    double toleranceAfter() const { return m_after; }
    bool isExact() const { return m_before == 0 && m_after == 0; }

    // For a frame shown from `frameTime`, after the frames before it: the first frame inside
    // [time − before, time + after] is taken. With no frame inside (a zero tolerance included), the
    // frame on screen at the time is: the last one at or before it, or the first one when all come
    // after it. At the end of the stream the last decoded frame is taken.
    Verdict judge(double frameTime, bool hasPrevious) const;

private:
    PreviewSeekTarget(double time, double before, double after);

    double m_time;
    double m_before;
    double m_after;
};

}
