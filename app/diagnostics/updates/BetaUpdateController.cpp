#include "app/diagnostics/updates/BetaUpdateController.h"

#include "app/storage/bundle/BundleInfoDictionary.h"

namespace kestrovane {

namespace {

const ChannelUpdateController::Flavour& betaFlavour();

}

BetaUpdateController::BetaUpdateController(const BundleInfoDictionary& bundle, UpdateControllerEnvironment& environment)
    : ChannelUpdateController(betaFlavour(), bundle, environment)
{
}

std::unique_ptr<BetaUpdateController> BetaUpdateController::make(const BundleInfoDictionary& bundle, UpdateControllerEnvironment environment)
{
    return ChannelUpdateController::make<BetaUpdateController>(bundle, std::move(environment));
}

namespace {

bool acceptsBeta(DistributionConfiguration::Channel channel, const Log& log)
{
    if (channel == DistributionConfiguration::Channel::beta)
        return true;
    log.info("Skipping beta updater setup because distribution channel is '%{public}s'", { publicField("channel", rawValue(channel)) });
    return false;
}

void logMissingBetaFeed(const BundleInfoDictionary& bundle, const Log& log)
{
    log.error("No valid appcast URL found in Info.plist (raw=%{private}s)",
        { privateField("raw", bundle.string(BetaUpdateController::feedKey).value_or("(missing)")) });
}

const ChannelUpdateController::Flavour& betaFlavour()
{
    static const ChannelUpdateController::Flavour flavour { "BetaUpdate", BetaUpdateController::feedKey, acceptsBeta, logMissingBetaFeed, false };
    return flavour;
}

}

}
