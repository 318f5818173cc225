#include "app/storage/bundle/BundleInfoDictionary.h"

#include "platform/log/Log.h"
#include "platform/paths/BundleDictionary.h"
#include "platform/paths/Paths.h"

namespace kestrovane {

BundleInfoDictionary::BundleInfoDictionary(std::map<std::string, std::string, std::less<>> strings)
    : m_strings(std::move(strings))
{
}

std::filesystem::path BundleInfoDictionary::file(const std::filesystem::path& installTree)
{
    return BundleDictionary::file(installTree);
}

BundleInfoDictionary BundleInfoDictionary::read(const std::filesystem::path& file)
{
    try {
        auto strings = BundleDictionary::readFile(file);
        return strings ? BundleInfoDictionary(std::move(*strings)) : BundleInfoDictionary();
    } catch (const BundleDictionaryError& error) {
        // Every reader has a fallback for an absent key; the problem is worth a line, not a failure.
        Log("BundleInfoDictionary").error("The information dictionary could not be read",
            { privateField("file", file.string()), publicField("error", error.code()) });
        return {};
    }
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
