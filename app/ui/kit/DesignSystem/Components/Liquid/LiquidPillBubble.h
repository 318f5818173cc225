#pragma once

#include "app/ui/kit/DesignSystem/Components/Liquid/LiquidCompactSliderBubble.h"

namespace kestrovane {

// The pill slider's value bubble is the compact slider's: the same plate, text, shadow and entrance.
using LiquidPillBubble = LiquidCompactSliderBubble;

}
