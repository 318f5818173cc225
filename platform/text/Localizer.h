#pragma once

#include <filesystem>
#include <functional>
#include <initializer_list>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace kestrovane {

// The one lookup through which user-facing texts pass. A text is found by its key: either the English
// text itself, or a short key that comes with its English default text. A key without a translation
// reads as its default text (or as itself), so English needs no table at all.
class Localizer {
public:
    using Table = std::map<std::string, std::string, std::less<>>;

    explicit Localizer(Table translations = {});

    std::string localizedString(std::string_view key) const;
    std::string localizedString(std::string_view key, std::string_view defaultText) const;

    // A translation table: one JSON object of key → text. None when the file is missing, larger than
    // a megabyte, not JSON, or not an object of strings; a damaged table must not blank the interface.
    static std::optional<Table> loadTable(const std::filesystem::path&);

    // The names under which a locale's table may be stored, most specific first: "de_DE.UTF-8@euro"
    // gives "de_DE" and "de". "C", "POSIX" and an empty name give none.
    static std::vector<std::string> tableNames(std::string_view localeName);

    // The lookup for the current locale (LC_ALL, LC_MESSAGES, then LANG), with its table from
    // "<resources>/locale/<name>.json" when one ships. Built once; it needs no running GUI.
    static const Localizer& shared();
    // The lookup for a named locale, with the first of its tableNames that ships a table; a name that is
    // no valid locale name, or one without a table, reads as the English defaults.
    static Localizer forLocale(std::string_view localeName);

private:
    Table m_translations;
};

// Fills the placeholders of a localized format with the values, in order, left to right: "%@" for a text
// and "%lld" or "%d" for an integer, which the caller passes already written out. A value is inserted as it is
// and never read as a format itself, so user text holding "%@" stays text. Placeholders beyond the
// values stay as written.
std::string fillPlaceholders(std::string_view format, std::initializer_list<std::string_view> values);

}
