#pragma once

#include "mcp-tool/kit/KestrovaneMCPChildLocation.h"
#include "mcp-tool/kit/KestrovaneMCPChildProcess.h"
#include "mcp-tool/kit/KestrovaneMCPChildSpawning.h"
#include "mcp-tool/kit/KestrovaneMCPChildValidating.h"
#include "platform/fs/FileDescriptor.h"

#include <functional>
#include <memory>
#include <optional>
#include <string>

namespace kestrovane::mcp {

// The running MCP child, the parent's end of its private socket (owned by the caller from here on),
// and the application's version as validated before the child was created.
struct KestrovaneMCPChildLaunchResult {
    std::shared_ptr<KestrovaneMCPChildProcess> process;
    FileDescriptor privateRPCDescriptor;
    std::string implementationVersion;
};

// Starts the MCP child only once it and its application passed the check on disk, the created process
// passed the check as a process, and the application's version read the same before and after: only
// then may the child run its first instruction. Holds no state; launch() may run on any thread and
// fails with a KestrovaneMCPChildLaunchError, having closed every descriptor it made and killed and
// reaped a child it created.
struct KestrovaneMCPChildLauncher {
    std::function<std::optional<KestrovaneMCPChildLocation>()> locationProvider;
    std::shared_ptr<const KestrovaneMCPChildValidating> validator;
    std::shared_ptr<const KestrovaneMCPChildSpawning> spawner;
    std::function<std::optional<std::string>(const KestrovaneMCPChildLocation&)> implementationVersionProvider;
    std::function<void()> afterStaticValidation = [] {};

    // The running tool's location, the code-signing validator, the system spawner and the version of
    // the location's application tree.
    static KestrovaneMCPChildLauncher production();

    // Fails with invalidStandardDescriptors unless descriptors 0, 1 and 2 are open. A program must ask
    // before it opens anything, or its first descriptor would take the place of a closed one.
    static void requireStandardDescriptors();

    // For the person who runs the tool after its tree was refused (staticCodeRejected, which says no
    // more): the folder the checks did not trust, or that the tree does not match its manifest.
    static std::string staticRejectionSentence(const KestrovaneMCPChildLocation&);

    KestrovaneMCPChildLaunchResult launch() const;

private:
    std::optional<std::string> validatedVersion(const KestrovaneMCPChildLocation&) const;
};

}
