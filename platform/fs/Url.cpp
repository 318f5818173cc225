#include "platform/fs/Url.h"

#include "platform/fs/PathExtension.h"
#include "platform/json/JsonScalars.h"

#include <cctype>
#include <nlohmann/json.hpp>
#include <vector>

namespace kestrovane {

namespace {

bool isAlpha(char c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

bool isDigit(char c)
{
    return c >= '0' && c <= '9';
}

bool isHexDigit(char c)
{
    return isDigit(c) || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}

bool isUnreserved(char c)
{
    return isAlpha(c) || isDigit(c) || c == '-' || c == '.' || c == '_' || c == '~';
}

bool isSubDelimiter(char c)
{
    return std::string_view("!$&'()*+,;=").find(c) != std::string_view::npos;
}

// Characters that may stand unescaped somewhere in a URI reference (brackets only in the authority).
bool isUriCharacter(char c)
{
    return isUnreserved(c) || isSubDelimiter(c) || std::string_view(":/?#[]@").find(c) != std::string_view::npos;
}

bool isScheme(std::string_view text)
{
    if (text.empty() || !isAlpha(text[0]))
        return false;
    for (char c : text) {
        if (!isAlpha(c) && !isDigit(c) && c != '+' && c != '-' && c != '.')
            return false;
    }
    return true;
}

int hexValue(char c)
{
    if (isDigit(c))
        return c - '0';
    return (std::tolower(static_cast<unsigned char>(c)) - 'a') + 10;
}

// Where the scheme's ":" is, when the reference has a scheme.
std::optional<std::size_t> schemeEnd(std::string_view text)
{
    auto colon = text.find(':');
    if (colon == std::string_view::npos)
        return std::nullopt;
    if (text.find_first_of("/?#") < colon)
        return std::nullopt;
    return colon;
}

bool isUriReference(std::string_view text)
{
    if (text.empty())
        return false;
    auto colon = text.find(':');
    auto firstDelimiter = text.find_first_of("/?#");
    // A colon before any delimiter must end a scheme; otherwise the reference is malformed.
    if (colon != std::string_view::npos && colon < firstDelimiter && !isScheme(text.substr(0, colon)))
        return false;
    if (text.find('#') != text.rfind('#'))
        return false;
    for (std::size_t index = 0; index < text.size(); ++index) {
        char c = text[index];
        if (c == '%') {
            if (index + 2 >= text.size() || !isHexDigit(text[index + 1]) || !isHexDigit(text[index + 2]))
                return false;
            index += 2;
            continue;
        }
        if (!isUriCharacter(c))
            return false;
    }
    // Brackets belong to an IP literal in the authority only.
    auto bracket = text.find_first_of("[]");
    if (bracket != std::string_view::npos) {
        auto start = schemeEnd(text).value_or(std::string_view::npos);
        std::size_t authority = start == std::string_view::npos ? 0 : start + 1;
        if (text.substr(authority, 2) != "//")
            return false;
        auto authorityEnd = text.find_first_of("/?#", authority + 2);
        if (text.find_first_of("[]", authorityEnd == std::string_view::npos ? text.size() : authorityEnd) != std::string_view::npos)
            return false;
    }
    return true;
}

std::string percentDecoded(std::string_view text)
{
    std::string decoded;
    decoded.reserve(text.size());
    for (std::size_t index = 0; index < text.size(); ++index) {
        if (text[index] == '%' && index + 2 < text.size() && isHexDigit(text[index + 1]) && isHexDigit(text[index + 2])) {
            decoded += static_cast<char>(hexValue(text[index + 1]) * 16 + hexValue(text[index + 2]));
            index += 2;
        } else {
            decoded += text[index];
        }
    }
    return decoded;
}

// A colon is kept only where a scheme cannot be read into it (after the "file://" prefix).
std::string percentEncodedPath(std::string_view path, bool keepsColon)
{
    static constexpr char digits[] = "0123456789ABCDEF";
    std::string text;
    text.reserve(path.size());
    for (char c : path) {
        if (isUnreserved(c) || c == '/' || (isSubDelimiter(c) && c != '\'') || (c == ':' && keepsColon) || c == '@') {
            text += c;
        } else {
            auto byte = static_cast<unsigned char>(c);
            text += '%';
            text += digits[byte >> 4];
            text += digits[byte & 0x0F];
        }
    }
    return text;
}

// Schemes and host names compare without regard to ASCII letter case.
std::string lowercased(std::string text)
{
    for (auto& c : text)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return text;
}

std::string_view lastComponentOf(std::string_view path)
{
    while (path.size() > 1 && path.back() == '/')
        path.remove_suffix(1);
    auto slash = path.rfind('/');
    if (slash == std::string_view::npos || path == "/")
        return path;
    return path.substr(slash + 1);
}


}

std::optional<Url> Url::fromString(std::string_view text)
{
    if (!isUriReference(text))
        return std::nullopt;
    return Url(std::string(text));
}

Url Url::fileUrl(std::string_view path)
{
    return Url((path.starts_with('/') ? "file://" : "file:") + percentEncodedPath(path, true));
}

Url Url::relativePath(std::string_view path)
{
    std::string text = percentEncodedPath(path, false);
    // Two leading slashes would begin an authority; the first one escaped names the same path.
    if (text.starts_with("//"))
        text.replace(0, 1, "%2F");
    return Url(std::move(text));
}

std::string Url::scheme() const
{
    auto end = schemeEnd(m_text);
    return end ? m_text.substr(0, *end) : std::string();
}

bool Url::isFileUrl() const
{
    return lowercased(scheme()) == "file";
}

std::optional<std::string> Url::localFilePath() const
{
    if (!isFileUrl() || namesAnotherHost())
        return std::nullopt;
    auto decoded = path();
    if (!decoded.starts_with('/'))
        return std::nullopt;
    return decoded;
}

std::string_view Url::pathComponent() const
{
    std::string_view text = m_text;
    if (auto end = schemeEnd(text))
        text.remove_prefix(*end + 1);
    if (text.starts_with("//")) {
        auto authorityEnd = text.find_first_of("/?#", 2);
        text.remove_prefix(authorityEnd == std::string_view::npos ? text.size() : authorityEnd);
    }
    return text.substr(0, text.find_first_of("?#"));
}

std::optional<std::string_view> Url::authorityComponent() const
{
    std::string_view text = m_text;
    if (auto end = schemeEnd(text))
        text.remove_prefix(*end + 1);
    if (!text.starts_with("//"))
        return std::nullopt;
    text.remove_prefix(2);
    return text.substr(0, text.find_first_of("/?#"));
}

bool Url::hasAuthority() const
{
    return authorityComponent().has_value();
}

std::optional<std::string> Url::host() const
{
    auto authority = authorityComponent();
    if (!authority)
        return std::nullopt;
    std::string_view host = *authority;
    if (auto at = host.rfind('@'); at != std::string_view::npos)
        host.remove_prefix(at + 1);
    if (host.starts_with('[')) {
        auto close = host.find(']');
        host = host.substr(0, close == std::string_view::npos ? host.size() : close + 1);
    } else {
        host = host.substr(0, host.find(':'));
    }
    return percentDecoded(host);
}

std::optional<std::string> Url::query() const
{
    std::string_view text = m_text;
    text = text.substr(0, text.find('#'));
    auto mark = text.find('?');
    if (mark == std::string_view::npos)
        return std::nullopt;
    return std::string(text.substr(mark + 1));
}

std::optional<std::string> Url::fragment() const
{
    auto mark = m_text.find('#');
    if (mark == std::string::npos)
        return std::nullopt;
    return m_text.substr(mark + 1);
}

std::string Url::encodedPath() const
{
    return std::string(pathComponent());
}

std::optional<std::string> Url::strictlyPercentDecoded(std::string_view text)
{
    for (std::size_t index = 0; index < text.size(); ++index) {
        if (text[index] != '%')
            continue;
        if (index + 2 >= text.size() || !isHexDigit(text[index + 1]) || !isHexDigit(text[index + 2]))
            return std::nullopt;
        index += 2;
    }
    return percentDecoded(text);
}

bool Url::namesAnotherHost() const
{
    auto name = host();
    return name && !name->empty() && lowercased(*name) != "localhost";
}

Url Url::fileUrlKeepingHost(std::string_view path) const
{
    if (!namesAnotherHost())
        return fileUrl(path);
    std::string text = "file://" + std::string(*authorityComponent());
    if (!path.empty() && !path.starts_with('/'))
        text += '/';
    return Url(text + percentEncodedPath(path, true));
}

Url Url::standardizedFileUrl() const
{
    return fileUrlKeepingHost(standardizedPath());
}

Url Url::appendingPathComponent(std::string_view component) const
{
    std::string base = path();
    while (base.size() > 1 && base.back() == '/')
        base.pop_back();
    // An empty path of a URL without a host is relative too: the component alone, never "/component".
    if (!base.ends_with('/') && (!base.empty() || hasAuthority()))
        base += '/';
    return fileUrlKeepingHost(base.append(component));
}

Url Url::appendingPathExtension(std::string_view extension) const
{
    std::string base = path();
    std::size_t end = base.size();
    while (end > 1 && base[end - 1] == '/')
        --end;
    if (lastComponentOf(std::string_view(base).substr(0, end)).empty() || base.substr(0, end) == "/")
        return *this;
    base.insert(end, "." + std::string(extension));
    return fileUrlKeepingHost(base);
}

std::string Url::path() const
{
    return percentDecoded(pathComponent());
}

std::string Url::standardizedPath() const
{
    return standardizedPath(path());
}

std::string Url::standardizedPath(std::string_view decoded)
{
    bool absolute = decoded.starts_with('/');
    std::vector<std::string_view> components;
    std::string_view rest = decoded;
    while (!rest.empty()) {
        auto slash = rest.find('/');
        std::string_view component = rest.substr(0, slash);
        rest.remove_prefix(slash == std::string_view::npos ? rest.size() : slash + 1);
        if (component.empty() || component == ".")
            continue;
        if (component == "..") {
            if (!components.empty() && components.back() != "..")
                components.pop_back();
            else if (!absolute)
                components.push_back(component);
            continue;
        }
        components.push_back(component);
    }
    std::string result = absolute ? "/" : "";
    result.reserve(decoded.size());
    for (std::size_t index = 0; index < components.size(); ++index) {
        if (index > 0)
            result += '/';
        result += components[index];
    }
    return result;
}

std::string Url::lastPathComponent() const
{
    return std::string(lastComponentOf(path()));
}

std::string Url::pathExtension() const
{
    return std::string(splitPathExtension(lastPathComponent()).extension);
}

std::string Url::lastPathComponentDeletingExtension() const
{
    return std::string(splitPathExtension(lastPathComponent()).stem);
}

Url Url::decode(const nlohmann::json& value, const CodingPath& path)
{
    std::string text = readString(value, path);
    if (auto url = fromString(text))
        return *url;
    throw CodingError(CodingError::Kind::dataCorrupted, path, "Invalid URL string.");
}

nlohmann::json Url::encode(const Url& url, const CodingPath&)
{
    return url.string();
}

}
