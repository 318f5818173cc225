#include "app/state/menu/RecentProjectHistory.h"

#include "platform/defaults/UserDefaults.h"
#include "platform/log/Log.h"

#include <algorithm>

namespace kestrovane {

namespace {

// The stored strings, or none when the value is not an array of strings.
std::optional<std::vector<std::string>> storedStrings(const UserDefaults& defaults)
{
    auto array = defaults.arrayValue(RecentProjectHistory::defaultsKey);
    if (!array)
        return std::nullopt;
    std::vector<std::string> strings;
    for (const auto& item : *array) {
        auto text = item.as<std::string>();
        if (!text)
            return std::nullopt;
        strings.push_back(*text);
    }
    return strings;
}

std::vector<Url> distinctFileURLs(const std::vector<Url>& urls, std::size_t limit)
{
    std::vector<Url> kept;
    for (const auto& url : urls) {
        if (kept.size() == limit)
            break;
        if (url.isFileUrl() && std::find(kept.begin(), kept.end(), url) == kept.end())
            kept.push_back(url);
    }
    return kept;
}

}

RecentProjectHistory::RecentProjectHistory(std::shared_ptr<UserDefaults> defaults, int limit, LegacyList importLegacy)
    : m_defaults(std::move(defaults))
    , m_limit(std::max(limit, 0))
    , m_urls(distinctFileURLs(storedOrLegacy(importLegacy), static_cast<std::size_t>(m_limit)))
{
    // Migrates the legacy list on the first launch, and replaces a stored list that needed cleaning.
    persist();
}

std::vector<Url> RecentProjectHistory::storedOrLegacy(const LegacyList& importLegacy) const
{
    auto strings = storedStrings(*m_defaults);
    if (!strings)
        return importLegacy ? importLegacy() : std::vector<Url> {};
    std::vector<Url> urls;
    for (const auto& text : *strings) {
        if (auto url = Url::fromString(text))
            urls.push_back(std::move(*url));
    }
    return urls;
}

void RecentProjectHistory::note(const Url& url)
{
    if (!url.isFileUrl())
        return;
    std::erase(m_urls, url);
    m_urls.insert(m_urls.begin(), url);
    if (m_urls.size() > static_cast<std::size_t>(m_limit))
        m_urls.resize(static_cast<std::size_t>(m_limit));
    persist();
}

void RecentProjectHistory::persist()
{
    DefaultsArray strings;
    for (const auto& url : m_urls)
        strings.emplace_back(url.string());
    try {
        m_defaults->set(defaultsKey, std::move(strings));
    } catch (const Error& error) {
        Log("RecentProjectHistory").error("The recent projects could not be stored", { publicField("error", error.code()) });
    }
}

}
