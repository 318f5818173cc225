#pragma once

#include "platform/error/Error.h"

#include <filesystem>
#include <string>
#include <string_view>

namespace kestrovane {

// Why the login item could not be changed.
class LoginItemError : public Error {
public:
    // "The file <path> was not made by Kestrovane, so it was left as it is."
    static LoginItemError foreignEntry(const std::filesystem::path&);
    // The entry could not be written or removed; the system's reason follows.
    static LoginItemError writeFailed(const std::filesystem::path&, const std::string& reason);

private:
    using Error::Error;
};

// Whether the application starts when the user logs in: an XDG autostart entry
// "<autostart folder>/<application id>.desktop" that runs the program. Only an entry that carries our
// marker ("X-Kestrovane-Managed=true") is ours: one the user or another tool wrote is never overwritten
// or removed. Written durably, so a crash leaves the old entry or the new one.
class LoginItem {
public:
    static constexpr std::string_view markerKey = "X-Kestrovane-Managed";

    struct Configuration {
        std::filesystem::path autostartFolder;
        std::string applicationID;
        std::filesystem::path program;
        std::string name;
    };
    // "$XDG_CONFIG_HOME/autostart/kestrovane.desktop" running this program.
    static Configuration standard();

    explicit LoginItem(Configuration = standard());

    std::filesystem::path entryPath() const;
    // Our entry exists and is not hidden.
    bool isEnabled() const;
    // Writes our entry; throws LoginItemError when an entry of someone else's stands there or the
    // write fails.
    void registerItem() const;
    // Removes our entry; nothing to do when there is none. Throws LoginItemError for an entry of
    // someone else's (left in place) or a failed removal.
    void unregisterItem() const;

    // The entry's text: the program quoted as the Desktop Entry rules ask.
    std::string entryText() const;
    // One argument of an Exec line: double-quoted, with '"', '`', '$' and '\' escaped by a backslash and
    // '%' doubled (as a field code would otherwise read it); the key file's own escaping of '\' follows.
    static std::string quotedExecArgument(std::string_view);

private:
    enum class Ownership { absent, ours, foreign };
    Ownership ownership() const;

    Configuration m_configuration;
};

}
