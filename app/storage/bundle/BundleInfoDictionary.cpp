#include "app/storage/bundle/BundleInfoDictionary.h"

#include "platform/error/Error.h"
#include "platform/fs/DurableWrite.h"
#include "platform/json/JsonParsing.h"
#include "platform/log/Log.h"
#include "platform/paths/Paths.h"

#include <nlohmann/json.hpp>

namespace kestrovane {

namespace {

// A few hundred bytes in practice; anything near this is not ours.
constexpr std::size_t maximumFileBytes = 1024 * 1024;

}

BundleInfoDictionary::BundleInfoDictionary(std::map<std::string, std::string, std::less<>> strings)
    : m_strings(std::move(strings))
{
}

std::filesystem::path BundleInfoDictionary::file(const std::filesystem::path& installTree)
{
    return Paths::resourceDirectory(installTree) / "bundle-info.json";
}

BundleInfoDictionary BundleInfoDictionary::read(const std::filesystem::path& file)
{
    std::map<std::string, std::string, std::less<>> strings;
    try {
        auto text = readFileIfPresent(file, maximumFileBytes);
        if (!text)
            return {};
        auto document = parseJson(*text);
        if (!document.is_object())
            return {};
        for (const auto& [key, value] : document.items()) {
            if (value.is_string())
                strings.emplace(key, value.get<std::string>());
        }
    } catch (const Error& error) {
        // Every reader has a fallback for an absent key; the problem is worth a line, not a failure.
        Log("BundleInfoDictionary").error("The information dictionary could not be read",
            { privateField("file", file.string()), publicField("error", error.code()) });
        return {};
    }
    return BundleInfoDictionary(std::move(strings));
}

const BundleInfoDictionary& BundleInfoDictionary::main()
{
    static const BundleInfoDictionary dictionary = read(file(Paths::installTree()));
    return dictionary;
}

std::optional<std::string> BundleInfoDictionary::string(std::string_view key) const
{
    auto found = m_strings.find(key);
    if (found == m_strings.end())
        return std::nullopt;
    return found->second;
}

}
