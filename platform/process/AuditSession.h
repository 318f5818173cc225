#pragma once

#include <cstdint>
#include <optional>

namespace kestrovane {

class ProcessHandle;

// The login (audit) session a process belongs to, as pam_loginuid set it in /proc/<pid>/sessionid.
// A process outside any session (the unset value 4294967295), or whose entry cannot be read, has no
// known session: nothing. The interface lets callers be driven by scripted sessions; system() reads /proc.
class AuditSession {
public:
    virtual ~AuditSession() = default;

    virtual std::optional<std::uint32_t> ofSelf() const = 0;
    // Read through the pinned process's own folder.
    virtual std::optional<std::uint32_t> of(const ProcessHandle&) const = 0;

    static const AuditSession& system();
};

}
