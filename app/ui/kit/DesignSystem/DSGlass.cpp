#include "app/ui/kit/DesignSystem/DSGlass.h"

namespace kestrovane::DS::Glass::Floating {

RGBAColor destructiveFill()
{
    return Colors::withOpacity(Colors::resolveForDarkAppearance(Colors::System::red), 0.78);
}

RGBAColor destructiveFillHover()
{
    return Colors::withOpacity(Colors::resolveForDarkAppearance(Colors::System::red), 0.88);
}

}
