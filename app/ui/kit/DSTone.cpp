#include "app/ui/kit/DSTone.h"

#include "app/ui/kit/DSColors.h"

namespace kestrovane::DS {

namespace {

using Colors::System;

// The system colour each tone is drawn in; neutral is the secondary label's grey.
System base(Tone tone)
{
    switch (tone) {
    case Tone::neutral:
        return System::secondaryLabel;
    case Tone::info:
        return System::controlAccent;
    case Tone::success:
        return System::green;
    case Tone::warning:
        return System::orange;
    case Tone::danger:
        return System::red;
    }
    return System::secondaryLabel;
}

}

QColor fill(Tone tone)
{
    if (tone == Tone::neutral)
        return Colors::withOpacity(Colors::mix(System::controlBackground, Colors::accent(), 0.01), 0.35);
    return Colors::resolved(base(tone), 0.12);
}

QColor stroke(Tone tone)
{
    if (tone == Tone::neutral)
        return Colors::resolved(System::separator, 0.3);
    return Colors::resolved(base(tone), 0.28);
}

QColor foreground(Tone tone)
{
    return Colors::resolved(base(tone));
}

ToneColors colors(Tone tone, const std::optional<QColor>& referenceInfoColor)
{
    if (tone == Tone::info && referenceInfoColor)
        return { *referenceInfoColor, Colors::withOpacity(*referenceInfoColor, 0.12), Colors::withOpacity(*referenceInfoColor, 0.28) };
    return { foreground(tone), fill(tone), stroke(tone) };
}

}
