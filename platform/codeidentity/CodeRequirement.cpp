#include "platform/codeidentity/CodeRequirement.h"

#include <algorithm>

namespace kestrovane {

namespace {

constexpr std::string_view identifierPrefix = "identifier \"";
constexpr std::string_view teamPrefix = "\" and publisher \"";

// Takes the quoted text that follows prefix, up to the next double quote.
std::optional<std::string_view> takeQuoted(std::string_view& text, std::string_view prefix)
{
    if (!text.starts_with(prefix))
        return std::nullopt;
    text.remove_prefix(prefix.size());
    auto quote = text.find('"');
    if (quote == std::string_view::npos)
        return std::nullopt;
    auto value = text.substr(0, quote);
    text.remove_prefix(quote);
    return value;
}

}

bool CodeRequirement::isValidIdentifier(std::string_view identifier)
{
    return !identifier.empty() && identifier.size() <= 255 && std::all_of(identifier.begin(), identifier.end(), [](char c) {
        auto byte = static_cast<unsigned char>(c);
        return byte >= 0x20 && byte <= 0x7f && c != '"' && c != '\\';
    });
}

bool CodeRequirement::isValidTeamIdentifier(std::string_view team)
{
    return team.size() == 10 && std::all_of(team.begin(), team.end(), [](char c) { return (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9'); });
}

std::optional<CodeRequirement> CodeRequirement::make(std::string_view identifier, std::optional<std::string_view> teamIdentifier)
{
    if (!isValidIdentifier(identifier) || (teamIdentifier && !isValidTeamIdentifier(*teamIdentifier)))
        return std::nullopt;
    CodeRequirement requirement { .identifier = std::string(identifier), .teamIdentifier = std::nullopt };
    if (teamIdentifier)
        requirement.teamIdentifier = std::string(*teamIdentifier);
    return requirement;
}

std::optional<CodeRequirement> CodeRequirement::compile(std::string_view text)
{
    auto identifier = takeQuoted(text, identifierPrefix);
    if (!identifier)
        return std::nullopt;
    if (text == "\"")
        return make(*identifier, std::nullopt);
    auto team = takeQuoted(text, teamPrefix);
    if (!team || text != "\"")
        return std::nullopt;
    return make(*identifier, *team);
}

std::string CodeRequirement::text() const
{
    std::string text = std::string(identifierPrefix) + identifier;
    if (teamIdentifier)
        text += std::string(teamPrefix) + *teamIdentifier;
    return text + "\"";
}

}
