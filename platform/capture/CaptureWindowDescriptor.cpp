#include "platform/capture/CaptureWindowDescriptor.h"

namespace kestrovane {

nlohmann::json CaptureWindowDescriptor::identityPayload() const
{
    nlohmann::json payload { { "id", id } };
    if (app)
        payload["app"] = *app;
    if (title)
        payload["title"] = *title;
    return payload;
}

}
