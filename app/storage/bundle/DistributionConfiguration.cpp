#include "app/storage/bundle/DistributionConfiguration.h"

#include "app/storage/bundle/BundleInfoDictionary.h"
#include "platform/log/Log.h"
#include "platform/text/TextTrimming.h"
#include "platform/text/UnicodeCaseMapping.h"

namespace kestrovane::DistributionConfiguration {

namespace {

constexpr Channel fallbackChannel = Channel::production;

const Log& channelLogger()
{
    static const Log logger("DistributionConfiguration");
    return logger;
}

std::optional<std::string> nonBlankTrimmed(const std::optional<std::string>& value)
{
    if (!value)
        return std::nullopt;
    auto trimmed = trimmedWhitespaceAndNewlines(*value);
    if (trimmed.empty())
        return std::nullopt;
    return std::string(trimmed);
}

}

Channel channel()
{
    static const ChannelResolution resolution(&BundleInfoDictionary::main);
    return resolution.channel();
}

Channel resolveChannel(const BundleInfoDictionary& dictionary)
{
    const auto stored = dictionary.string(BundleInfoDictionary::distributionChannelKey);
    const auto normalised = stored ? lowercasedEnglishPOSIX(trimmedWhitespaceAndNewlines(*stored)) : std::string();
    if (auto found = enumFromRawValue<Channel>(normalised))
        return *found;
    channelLogger().fault("Distribution channel missing or unknown ('%{public}s'). Falling back to %{public}s. See A02 / #48 and #174.",
        { publicField("value", normalised), publicField("fallback", rawValue(fallbackChannel)) });
    return fallbackChannel;
}

std::string displayName()
{
    return displayName(BundleInfoDictionary::main());
}

std::string displayName(const BundleInfoDictionary& dictionary)
{
    if (auto name = nonBlankTrimmed(dictionary.string(BundleInfoDictionary::displayNameKey)))
        return *name;
    if (auto name = nonBlankTrimmed(dictionary.string(BundleInfoDictionary::nameKey)))
        return *name;
    return "Kestrovane";
}

ChannelResolution::ChannelResolution(Reader reader)
    : m_reader(std::move(reader))
{
}

Channel ChannelResolution::channel() const
{
    std::call_once(m_once, [this] { m_channel = resolveChannel(m_reader()); });
    return m_channel;
}

}
