#pragma once

#include "app/model/recording/CursorSample.h"

#include <ostream>
#include <vector>

namespace kestrovane {

// Readable failure messages for the cursor values.
inline void PrintTo(const CursorSample& sample, std::ostream* stream)
{
    *stream << "{t " << sample.timestamp << ", x " << sample.x << ", y " << sample.y << (sample.isPressed ? ", pressed" : "") << "}";
}

inline void PrintTo(const CursorPosition& position, std::ostream* stream)
{
    *stream << "{x " << position.x << ", y " << position.y << (position.isPressed ? ", pressed" : "") << "}";
}

}

namespace kestrovane::test {

inline CursorSample sampleAt(double timestamp, double x, double y, bool isPressed = false)
{
    return CursorSample { timestamp, x, y, isPressed, CursorKind::pointer, std::nullopt };
}

}
