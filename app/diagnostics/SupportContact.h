#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace kestrovane {

// A mail to support: what it says about this installation, its text as a mailto link, and opening it
// in the user's mail application.
namespace SupportContact {

struct Details {
    std::string shortVersion;
    std::string bundleVersion;
    // The distribution channel's raw value.
    std::string channel;
    // The operating system's name and version.
    std::string systemVersion;

    bool operator==(const Details&) const = default;

    // This installation's: its versions ("unknown" when absent), its channel, and the system's
    // PRETTY_NAME from os-release.
    static Details current();
};

// The PRETTY_NAME of an os-release file; "Linux" when the file or the entry is missing.
std::string systemVersion(const std::filesystem::path& osRelease);

// An empty line, "---", the app, channel and system lines, and "Reference: " with a non-empty
// reference, joined by carriage return and line feed.
std::string body(const Details&, const std::optional<std::string>& reference = std::nullopt);

// Every byte percent-encoded except ASCII letters, digits and "-._~".
std::string encoded(std::string_view);

// False when the desktop names no handler for mailto links (the handler query is run with a fixed
// argument list); otherwise opens the link and answers whether that worked.
bool openInMailApp(const std::string& url);

}

}
