#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace kestrovane {

// What a program must be: the identifier it is known by and, when given, the publisher of the tree
// it was installed with. Its text form is `identifier "<identifier>"`, followed by
// ` and publisher "<publisher>"` when there is one; compile reads exactly that form back.
struct CodeRequirement {
    std::string identifier;
    std::optional<std::string> teamIdentifier;

    // 1 to 255 UTF-8 bytes, every one from U+0020 to U+007F, neither a double quote nor a backslash.
    static bool isValidIdentifier(std::string_view);
    // Exactly ten upper-case ASCII letters or digits.
    static bool isValidTeamIdentifier(std::string_view);

    // Nothing when the identifier or the team identifier is not valid.
    static std::optional<CodeRequirement> make(std::string_view identifier, std::optional<std::string_view> teamIdentifier);
    static std::optional<CodeRequirement> compile(std::string_view text);

    std::string text() const;

    bool operator==(const CodeRequirement&) const = default;
};

}
