#pragma once

#include "app/model/look/ProjectLook.h"
#include "app/render/ExportFrameCompositor.h"

namespace kestrovane::ExportFrameCompositor {

// The look's shadow in pixels of a card or frame whose shorter side is `shorterSide`: radius and offset
// are stored in 1/300 of that side. Values that are not numbers count as 0.
void setShadowParameters(PreviewLayoutResources&, const ProjectLook&, double shorterSide);

}
