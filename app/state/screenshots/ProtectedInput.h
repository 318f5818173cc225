#pragma once

#include "app/storage/durable/ExportOutputPathRegistry.h"
#include "platform/fs/Url.h"

#include <optional>

namespace kestrovane {

// A file being read for an editor, kept from every export and save that would write over it, for as
// long as this object lives: its one owner releases the protection on every way out.
class ProtectedInput {
public:
    // What the user is told when a running export or save writes the file.
    static constexpr const char* refusedMessage = "Wait for the current export to finish before opening this file.";

    ProtectedInput(const Url&, bool protectsDescendants);
    ~ProtectedInput();
    ProtectedInput(const ProtectedInput&) = delete;
    ProtectedInput& operator=(const ProtectedInput&) = delete;

    // False when an export or save is writing the file (or, with descendants, something beneath it).
    bool isGranted() const { return m_lease.has_value(); }
    // Ends the protection now rather than with the last owner, which may be work finishing elsewhere;
    // releasing twice does nothing more.
    void release();

private:
    std::optional<ExportOutputPathRegistry::ProtectedInputLease> m_lease;
};

}
