#include "app/diagnostics/updates/UpdateController.h"

#include "app/storage/bundle/BundleInfoDictionary.h"

namespace kestrovane {

namespace {

const ChannelUpdateController::Flavour& productionFlavour();

}

UpdateController::UpdateController(const BundleInfoDictionary& bundle, UpdateControllerEnvironment& environment)
    : ChannelUpdateController(productionFlavour(), bundle, environment)
{
}

std::unique_ptr<UpdateController> UpdateController::make(const BundleInfoDictionary& bundle, UpdateControllerEnvironment environment)
{
    return ChannelUpdateController::make<UpdateController>(bundle, std::move(environment));
}

namespace {

bool acceptsProduction(DistributionConfiguration::Channel channel, const Log& log)
{
    if (channel != DistributionConfiguration::Channel::beta)
        return true;
    log.info("Skipping production updater setup because distribution channel is beta");
    return false;
}

void logMissingFeed(const BundleInfoDictionary&, const Log& log)
{
    log.info("No valid feed URL found; skipping production updater setup");
}

const ChannelUpdateController::Flavour& productionFlavour()
{
    static const ChannelUpdateController::Flavour flavour { "Update", BundleInfoDictionary::updateFeedURLKey, acceptsProduction, logMissingFeed, true };
    return flavour;
}

}

}
