#pragma once

#include <string>

namespace kestrovane::mcp {

// Which socket the tool talks to and which application must be listening on it.
struct KestrovaneHelperRuntimeConfiguration {
    // Absolute path of the automation socket.
    std::string socketPath;
    // Canonical path of the install tree that holds the tool.
    std::string bundlePath;
    // Canonical path of that tree's application program: the process that must be listening.
    std::string serverExecutablePath;
    // The application identifier of the tree's information dictionary.
    std::string appIdentifier;

    bool operator==(const KestrovaneHelperRuntimeConfiguration&) const = default;
};

}
