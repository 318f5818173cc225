#include "app/diagnostics/updates/AppcastFeed.h"
#include "app/diagnostics/updates/AppcastVersion.h"
#include "app/diagnostics/updates/UpdaterError.h"
#include "fuzz/FuzzCheck.h"
#include "platform/log/Log.h"

using namespace kestrovane;

// An update feed as the updater downloads it from its configured address.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    static const Log log("updates.fuzz");
    const auto items = fuzz::readOrNothing([&] { return AppcastFeed::parse(fuzz::text(data, size), log); });
    if (!items)
        return 0;
    for (const auto& item : *items) {
        fuzz::require(AppcastFeed::isHttpsURL(item.enclosure.url), "only items with an https download are offered");
        fuzz::require(!item.enclosure.edSignature.empty(), "only signed items are offered");
        fuzz::require(!item.displayVersionString.empty(), "an offered item has a version to show");
        fuzz::require(AppcastVersion::parse(item.versionString).has_value(), "an offered item's build is a dotted number");
    }
    static const auto running = *AppcastVersion::parse("1");
    const auto best = AppcastFeed::bestItem(*items, running);
    if (best) {
        const auto chosen = *AppcastVersion::parse(best->versionString);
        fuzz::require(running < chosen, "the best item is newer than the running build");
        for (const auto& item : *items)
            fuzz::require(*AppcastVersion::parse(item.versionString) <= chosen, "no item is newer than the best one");
    }
    return 0;
}
