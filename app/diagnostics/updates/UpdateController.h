#pragma once

#include "app/diagnostics/updates/ChannelUpdateController.h"

namespace kestrovane {

// The software updater of the production and development channels, reading its feed from the
// dictionary's update feed key. Automatic checks are turned on at every creation.
class UpdateController final : public ChannelUpdateController {
public:
    // A started controller, or none on the beta channel, without a valid feed, or when the updater
    // does not start; each refusal leaves its log line.
    static std::unique_ptr<UpdateController> make(const BundleInfoDictionary&, UpdateControllerEnvironment);

private:
    friend class ChannelUpdateController;
    UpdateController(const BundleInfoDictionary&, UpdateControllerEnvironment&);
};

}
