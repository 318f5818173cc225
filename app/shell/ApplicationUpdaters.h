#pragma once

#include "app/shell/SoftwareUpdating.h"

#include <memory>

namespace kestrovane {

// The application's update controllers as the delegate's manual check uses them, made over the running
// install tree's dictionary, the built key and the application's state. None when the controller
// refuses (another channel, no feed, an updater that does not start).
namespace ApplicationUpdaters {

std::unique_ptr<SoftwareUpdating> makeBeta();
std::unique_ptr<SoftwareUpdating> makeProduction();

}

}
