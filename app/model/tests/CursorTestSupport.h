#pragma once

#include "app/model/recording/CursorSample.h"
#include "platform/geometry/Size.h"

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

// The motion reference size of the recordings the cursor tests make.
inline constexpr Size referenceSize { 1000, 1000 };

inline CursorSample sampleAt(double timestamp, double x, double y, bool isPressed = false)
{
    return CursorSample { timestamp, x, y, isPressed, CursorKind::pointer, std::nullopt };
}

}
