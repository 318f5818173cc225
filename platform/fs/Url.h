#pragma once

#include "platform/json/CodingError.h"

#include <nlohmann/json_fwd.hpp>
#include <optional>
#include <string>
#include <string_view>

namespace kestrovane {

// A URL as stored in project files. The text is kept exactly as given: it is what is written back and
// what plain equality compares, so "file:///a/./b.png" and "file:///a/b.png" are different URLs even
// though they name the same file (standardizedPath() tells that). Only RFC 3986 URI references are
// accepted.
class Url {
public:
    // The empty reference, a placeholder until a value is assigned; it is never read from a file.
    Url() = default;
    // None for empty text or text that is not a URI reference.
    static std::optional<Url> fromString(std::string_view);
    // "file://" and the percent-encoded absolute path. A relative path gives a rootless URL ("file:a/b")
    // that stays relative: after "file://" its first segment would read as a host, and the URL would
    // name another file ("/b" on host "a").
    static Url fileUrl(std::string_view path);

    const std::string& string() const { return m_text; }
    std::string scheme() const;
    bool isFileUrl() const;
    // The percent-decoded path of a file URL that names an absolute path on this machine (no host, or
    // "localhost"). Nothing for a rootless file URL ("file:a/b", a path relative to no known folder),
    // one naming another host, or a URL of another scheme: no file operation may run on those.
    std::optional<std::string> localFilePath() const;

    // A relative reference naming the path, percent-encoded so that no segment reads as a scheme.
    static Url relativePath(std::string_view path);

    // Whether the reference has an authority ("//..."); "file:///a" has an empty one.
    bool hasAuthority() const;
    // The host of the authority without user information and port, percent-decoded; nothing when the
    // reference has no authority.
    std::optional<std::string> host() const;
    // The text after "?" up to any "#", and after "#", as written; nothing when absent.
    std::optional<std::string> query() const;
    std::optional<std::string> fragment() const;

    // The path component as written (still percent-encoded).
    std::string encodedPath() const;
    // The path component, percent-decoded.
    std::string path() const;
    // Decodes percent escapes, failing (nothing) on a "%" not followed by two hexadecimal digits.
    static std::optional<std::string> strictlyPercentDecoded(std::string_view);
    // path() with "." and ".." resolved lexically and repeated slashes collapsed.
    std::string standardizedPath() const;
    // The same for a decoded path: what fileUrl(path).standardizedPath() answers.
    static std::string standardizedPath(std::string_view path);
    // The file URL of standardizedPath(): symbolic links and letter case are kept as written. Like
    // appendingPathComponent, it keeps a rootless path rootless and the host of a URL that names
    // another host (one naming this machine drops it), so the result never names a local file this
    // URL did not.
    Url standardizedFileUrl() const;
    // The file URL of this URL's path with one more component.
    Url appendingPathComponent(std::string_view component) const;
    // The file URL of this URL's path with ".extension" added to its last component (a trailing slash
    // stays last); a path without a component to extend, such as "/", is kept as it is.
    Url appendingPathExtension(std::string_view extension) const;
    // The last component of the path, ignoring a trailing slash.
    std::string lastPathComponent() const;
    // The text after the last "." of the last component; none for "Demo." and ".hidden".
    std::string pathExtension() const;
    // The last component without its extension.
    std::string lastPathComponentDeletingExtension() const;

    static Url decode(const nlohmann::json&, const CodingPath& = {});
    static nlohmann::json encode(const Url&, const CodingPath& = {});

    bool operator==(const Url&) const = default;

private:
    explicit Url(std::string text)
        : m_text(std::move(text))
    {
    }

    bool namesAnotherHost() const;
    Url fileUrlKeepingHost(std::string_view path) const;
    std::string_view pathComponent() const;
    std::optional<std::string_view> authorityComponent() const;

    std::string m_text;
};

}

template<>
struct std::hash<kestrovane::Url> {
    std::size_t operator()(const kestrovane::Url& url) const noexcept { return std::hash<std::string> {}(url.string()); }
};
