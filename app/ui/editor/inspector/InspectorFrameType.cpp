#include "app/ui/editor/inspector/InspectorFrameType.h"

#include "app/model/look/ProjectLook.h"

namespace kestrovane {

InspectorFrameType frameType(const ProjectLook& look)
{
    if (look.deviceFrameStyle != DeviceFrameStyle::none)
        return InspectorFrameType::mockup;
    return look.contentBorderEnabled ? InspectorFrameType::border : InspectorFrameType::none;
}

std::string_view frameTypeLabelKey(InspectorFrameType type)
{
    switch (type) {
    case InspectorFrameType::none:
        return "deviceFrame.typeNone";
    case InspectorFrameType::border:
        return "deviceFrame.typeBorder";
    case InspectorFrameType::mockup:
        break;
    }
    return "deviceFrame.typeMockup";
}

}
