#pragma once

#include "platform/paths/BundleDictionary.h"

#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <string_view>

namespace kestrovane {

// The install tree's information dictionary: what the build says about the application (identifier,
// names, version, build, distribution channel, update feed), kept as a JSON object in
// "share/kestrovane/bundle-info.json". Only string members count: anything else, like a file that is
// missing, linked, oversized, unreadable or not a JSON object, reads as absent keys, so a damaged dictionary never stops
// the application.
class BundleInfoDictionary {
public:
    static constexpr std::string_view identifierKey = BundleDictionary::identifierKey;
    static constexpr std::string_view executableKey = BundleDictionary::executableKey;
    static constexpr std::string_view nameKey = "CFBundleName";
    static constexpr std::string_view displayNameKey = "CFBundleDisplayName";
    static constexpr std::string_view shortVersionStringKey = "CFBundleShortVersionString";
    static constexpr std::string_view versionKey = "CFBundleVersion";
    static constexpr std::string_view distributionChannelKey = "KestrovaneDistributionChannel";
    static constexpr std::string_view updateFeedURLKey = "KestrovaneUpdateFeedURL";

    BundleInfoDictionary() = default;
    explicit BundleInfoDictionary(std::map<std::string, std::string, std::less<>> strings);

    // Where the dictionary lies in an install tree (or a build tree, which mirrors it).
    static std::filesystem::path file(const std::filesystem::path& installTree);
    static BundleInfoDictionary read(const std::filesystem::path& file);
    // The running application's dictionary, read once per process: the tree does not change while it
    // runs.
    static const BundleInfoDictionary& main();

    std::optional<std::string> string(std::string_view key) const;

private:
    std::map<std::string, std::string, std::less<>> m_strings;
};

}
