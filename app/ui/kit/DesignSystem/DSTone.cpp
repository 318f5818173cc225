#include "app/ui/kit/DesignSystem/DSTone.h"

#include "app/ui/kit/DesignSystem/DSColors.h"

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

RGBAColor system(Tone tone, double opacity)
{
    return Colors::withOpacity(Colors::resolveForDarkAppearance(base(tone)), opacity);
}

}

RGBAColor fill(Tone tone)
{
    if (tone == Tone::neutral)
        return Colors::withOpacity(Colors::neutralWash(), 0.35);
    return system(tone, 0.12);
}

RGBAColor stroke(Tone tone)
{
    if (tone == Tone::neutral)
        return Colors::withOpacity(Colors::resolveForDarkAppearance(System::separator), 0.3);
    return system(tone, 0.28);
}

RGBAColor foreground(Tone tone)
{
    return system(tone, 1);
}

ToneColors colors(Tone tone, const std::optional<QColor>& referenceInfoColor)
{
    if (tone == Tone::info && referenceInfoColor)
        return { *referenceInfoColor, Colors::withOpacity(*referenceInfoColor, 0.12), Colors::withOpacity(*referenceInfoColor, 0.28) };
    return { Colors::toQColor(foreground(tone)), Colors::toQColor(fill(tone)), Colors::toQColor(stroke(tone)) };
}

}
