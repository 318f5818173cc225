#pragma once

#include <functional>
#include <initializer_list>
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

// Fills the "%@" placeholders of a localized format with the values, in order, left to right. A value is
// inserted as it is and never read as a format itself, so user text holding "%@" stays text.
// Placeholders beyond the values stay as written.
std::string fillPlaceholders(std::string_view format, std::initializer_list<std::string_view> values);

}
