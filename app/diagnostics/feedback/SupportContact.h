#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace kestrovane {

class MailtoHandler;

// A mail to support: what it says about this installation, its text as a mailto link, opening it in the
// user's mail application, and the clipboard fallback when there is none.
namespace SupportContact {

struct Details {
    std::string appVersion;
    std::string buildNumber;
    // The distribution channel's raw value.
    std::string channel;
    // The system's name and kernel release (the field keeps its name on every system).
    std::string macOSVersion;

    bool operator==(const Details&) const = default;

    // This installation's: its versions ("unknown" when absent), its channel and the system.
    static Details current();
};

inline constexpr const char* subject = "Kestrovane support";

// The build's support address; none when the build sets none, a blank one, or an unexpanded "$(" value.
std::optional<std::string> supportAddress();
std::optional<std::string> supportAddress(const std::optional<std::string>& configured);

// An empty line, "---", the app, channel and OS lines, joined by carriage return and line feed.
std::string body(const Details&);

// Every byte percent-encoded (uppercase hexadecimal) except ASCII letters, digits and "-._~".
std::string encoded(std::string_view);

// "mailto:" + address + "?subject=" + the encoded subject + "&body=" + the encoded body; the address
// is encoded too, so no character of the setting can add to the link.
std::string mailtoURL(const std::string& address, const Details&);

// False, opening nothing, when the desktop names no mail application; otherwise whether it opened.
bool openInMailApp(const std::string& url, MailtoHandler&);

// "No mail app found. <address> was copied to your clipboard."
std::string mailAppMissingMessage(const std::string& address);
// Replaces the clipboard with the address as plain text.
void copyAddressToClipboard(const std::string& address);

}

}
