#pragma once

#include "app/diagnostics/updates/ChannelUpdateController.h"

namespace kestrovane {

// The software updater of the beta channel, reading its feed from "KestrovaneBetaAppcastURL".
class BetaUpdateController final : public ChannelUpdateController {
public:
    static constexpr std::string_view feedKey = "KestrovaneBetaAppcastURL";

    // A started controller, or none on another channel, without a valid feed, or when the updater
    // does not start; each refusal leaves its log line.
    static std::unique_ptr<BetaUpdateController> make(const BundleInfoDictionary&, UpdateControllerEnvironment);

private:
    friend class ChannelUpdateController;
    BetaUpdateController(const BundleInfoDictionary&, UpdateControllerEnvironment&);
};

}
