#pragma once

#include <functional>
#include <map>
#include <string>
#include <string_view>

namespace kestrovane {

// The one lookup through which user-facing texts pass. Keys are the English texts themselves, so a
// key without a translation reads as itself and English needs no table at all.
class Localizer {
public:
    using Table = std::map<std::string, std::string, std::less<>>;

    explicit Localizer(Table translations = {});

    std::string localizedString(std::string_view key) const;

    // The lookup for the current locale. Built once; it needs no running GUI.
    static const Localizer& shared();

private:
    Table m_translations;
};

}
