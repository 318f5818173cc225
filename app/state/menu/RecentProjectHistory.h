#pragma once

#include "platform/fs/Url.h"

#include <functional>
#include <memory>
#include <vector>

namespace kestrovane {

class UserDefaults;

// The projects the user opened or saved, most recent first, for the recent-projects menu: file URLs
// only, no two equal, at most `limit`. The list is mirrored into the defaults under
// "recentProjects.cachedURLs.v1" (an array of URL strings) at construction and after every change.
// Whether a file still exists is not its concern. Main thread only.
class RecentProjectHistory {
public:
    static constexpr const char* defaultsKey = "recentProjects.cachedURLs.v1";

    using LegacyList = std::function<std::vector<Url>()>;

    // Reads the stored list, dropping strings that are not URLs; when nothing usable is stored (the key
    // is absent or not an array of strings), takes the legacy list instead. Keeps file URLs, the first
    // of equal ones, up to the limit (a limit below 1 keeps nothing), and writes the result back.
    RecentProjectHistory(std::shared_ptr<UserDefaults> defaults, int limit, LegacyList importLegacy);

    const std::vector<Url>& urls() const { return m_urls; }
    // The owner may replace the list (clearing sets it empty) and then persist() it.
    void setURLs(std::vector<Url> urls) { m_urls = std::move(urls); }

    // Records a project as just used: a file URL moves to the front; any other URL changes nothing.
    void note(const Url&);
    // Writes the list. A failure to write is logged; the list stays in memory and goes out with the
    // next change.
    void persist();

    int limit() const { return m_limit; }

private:
    std::vector<Url> storedOrLegacy(const LegacyList&) const;

    std::shared_ptr<UserDefaults> m_defaults;
    int m_limit;
    std::vector<Url> m_urls;
};

}
